#pragma once
// The bytes each profile sends for a reading: the reply to one request for an ask-* scale,
// one frame for a stream-* scale. W below is the weight with two decimals ("12.50",
// "-3.40"); |W| the same without its sign.
//
//   stream-status  status letter (E stable, M motion, O overload, U underload) + six weight
//                  characters (001250; below zero '-' and five digits, -00340) + CR LF
//   ask-W          stable: STX + W zero-padded to 7 (0012.50, -003.40) + CR; otherwise
//                  STX '?' + 0x21 motion / 0x22 overload / 0x24 underload + CR
//   ask-SI         "S S " (stable) or "S D " (motion) + W right-aligned in 10 + " g" CR LF;
//                  "S +" CR LF overload, "S -" CR LF underload
//   ask-Q          "ST," stable, "US," motion, "OL," overload and underload + sign (+ or -;
//                  - for underload) + |W| zero-padded to 8 + "  g" CR LF
//   ask-IP         W right-aligned in 9 + " g" + "   " stable, "  ?" otherwise + CR LF
//   ask-W-CR       LF + W right-aligned in 7 + "kg" CR LF + "00" stable, "10" motion,
//                  "20" overload and underload + CR + ETX
//   ask-ESC-P      sign + |W| right-aligned in 9 + ' ' + "g  " stable, three blanks
//                  otherwise + CR LF
//   stream-STX     STX + 0x22 + status B + 0x20 + |weight| as 6 digits without the point +
//                  "000000" (tare) + CR; status B is 0x20 plus 0x02 below zero, 0x04 over
//                  range (overload; underload sets 0x04 and 0x02), 0x08 in motion
//   stream-ST      "ST,GS," stable, "US,GS," motion, "OL,GS," overload and underload + sign
//                  + |W| right-aligned in 8 + "kg" CR LF
// A format with no form of its own for overload or underload sends the unstable one. Fields
// are never cut: a weight wider than its field widens the reply.

#include <string>
#include <string_view>

#include "scale-sim/scale_profiles.h"
#include "scale-sim/scale_readings.h"

namespace tolvek::sim {

std::string replyFor(Profile profile, const Reading& reading);

// A stream-status frame with the given frame end.
std::string statusFrame(const Reading& reading, std::string_view end);

// W: "12.50", "-3.40", "0.00".
std::string weightWithPoint(long hundredths);

}  // namespace tolvek::sim
