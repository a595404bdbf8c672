/*
 * Renders a reading as the bytes that one profile sends. replyFor() picks the formatter, and the
 * formatters are built from shared helpers for the weight text, its padding, its sign and the
 * state. Weights are whole hundredths throughout, so no floating point is involved, and nothing is
 * remembered between calls.
 */
#include "scale-sim/profile_replies.h"

#include <algorithm>
#include <cstdlib>

#include "scale-sim/frames.h"

namespace tolvek::sim {
namespace {

std::string rightAligned(const std::string& text, std::size_t width, char fill = ' ') {
    // Text at or over the width is returned uncut, which also keeps width - text.size() from
    // wrapping below zero.
    return text.size() >= width ? text : std::string(width - text.size(), fill) + text;
}

std::string unsignedWeight(long hundredths) {
    return weightWithPoint(std::labs(hundredths));
}

char sign(long hundredths) {
    return hundredths < 0 ? '-' : '+';
}

// The sign (only when negative) and then zeros up to `width` characters: -003.40.
std::string zeroPadded(long hundredths, std::size_t width) {
    const std::string minus = hundredths < 0 ? "-" : "";
    // The minus uses up one place and must stand before the zeros: -340 at width 7 pads 3.40 to
    // 003.40 and gives -003.40.
    return minus + rightAligned(unsignedWeight(hundredths), width - minus.size(), '0');
}

bool isStable(const Reading& reading) {
    return reading.state == ScaleState::stable;
}

bool outOfRange(const Reading& reading) {
    return reading.state == ScaleState::overload || reading.state == ScaleState::underload;
}

std::string askW(const Reading& reading) {
    switch (reading.state) {
        case ScaleState::stable:
            return "\x02" + zeroPadded(reading.hundredths, 7) + "\r";
        case ScaleState::motion:
            return "\x02?\x21\r";
        case ScaleState::overload:
            return "\x02?\x22\r";
        case ScaleState::underload:
            break;
    }
    // Underload leaves the switch and ends here, so the function returns a value on every path.
    return "\x02?\x24\r";
}

std::string askSI(const Reading& reading) {
    if (reading.state == ScaleState::overload) {
        return "S +\r\n";
    }
    if (reading.state == ScaleState::underload) {
        return "S -\r\n";
    }
    // Overload and underload have returned above, so whatever is not stable here is sent as
    // motion.
    return std::string(isStable(reading) ? "S S " : "S D ") +
           rightAligned(weightWithPoint(reading.hundredths), 10) + " g\r\n";
}

std::string askQ(const Reading& reading) {
    const std::string head = outOfRange(reading) ? "OL," : isStable(reading) ? "ST," : "US,";
    // Underload is sent with a minus whatever the weight's own sign, while overload keeps that
    // sign. A stable 1250 gives ST,+00012.50 and the unit.
    const char signChar = reading.state == ScaleState::underload ? '-' : sign(reading.hundredths);
    return head + signChar + rightAligned(unsignedWeight(reading.hundredths), 8, '0') + "  g\r\n";
}

std::string askIP(const Reading& reading) {
    return rightAligned(weightWithPoint(reading.hundredths), 9) + " g" +
           (isStable(reading) ? "   " : "  ?") + "\r\n";
}

std::string askWCR(const Reading& reading) {
    const std::string status = outOfRange(reading) ? "20" : isStable(reading) ? "00" : "10";
    return "\n" + rightAligned(weightWithPoint(reading.hundredths), 7) + "kg\r\n" + status +
           "\r\x03";
}

std::string askEscP(const Reading& reading) {
    // sign() gives a char and its neighbour is a std::string, so this joins text; a char plus a
    // string literal would be pointer arithmetic.
    return sign(reading.hundredths) + rightAligned(unsignedWeight(reading.hundredths), 9) + " " +
           (isStable(reading) ? "g  " : "   ") + "\r\n";
}

std::string streamSTX(const Reading& reading) {
    // The flags add up: underload gives 0x20 + 0x02 + 0x04 = 0x26, and a negative weight in motion
    // 0x20 + 0x02 + 0x08 = 0x2A.
    char statusB = 0x20;
    if (reading.hundredths < 0 || reading.state == ScaleState::underload) {
        statusB |= 0x02;
    }
    if (outOfRange(reading)) {
        statusB |= 0x04;
    }
    if (reading.state == ScaleState::motion) {
        statusB |= 0x08;
    }
    // weightText() clamps at 999999, so this field keeps its six digits where the padded ones
    // would widen.
    return std::string("\x02\x22") + statusB + "\x20" + weightText(std::labs(reading.hundredths)) +
           "000000\r";
}

std::string streamST(const Reading& reading) {
    const std::string head = outOfRange(reading) ? "OL,GS,"
                             : isStable(reading) ? "ST,GS,"
                                                 : "US,GS,";
    const char signChar = reading.state == ScaleState::underload ? '-' : sign(reading.hundredths);
    return head + signChar + rightAligned(unsignedWeight(reading.hundredths), 8) + "kg\r\n";
}

char statusLetter(ScaleState state) {
    switch (state) {
        case ScaleState::stable:
            return 'E';
        case ScaleState::motion:
            return 'M';
        case ScaleState::overload:
            return 'O';
        case ScaleState::underload:
            break;
    }
    return 'U';
}

}  // namespace

std::string weightWithPoint(long hundredths) {
    const long size = std::labs(hundredths);
    const long cents = size % 100;
    // The sign is written separately because -40 / 100 is 0 and would lose it: -40 gives -0.40.
    // Cents below ten need their own zero: 1205 gives 12.05.
    return (hundredths < 0 ? "-" : "") + std::to_string(size / 100) + "." +
           (cents < 10 ? "0" : "") + std::to_string(cents);
}

std::string statusFrame(const Reading& reading, std::string_view end) {
    // weightText() would clamp a negative value to zero, so the size is formatted and its first
    // digit gives way to the minus. The limit of 99999 makes sure that this digit is a zero: -340
    // becomes 000340, then -00340.
    const std::string weight =
        reading.hundredths < 0 ? "-" + weightText(std::min(-reading.hundredths, 99999L)).substr(1)
                               : weightText(reading.hundredths);
    return frame(statusLetter(reading.state), weight, end);
}

std::string replyFor(Profile profile, const Reading& reading) {
    switch (profile) {
        case Profile::streamStatus:
            // The end is fixed here; a caller that wants another one uses statusFrame() directly.
            return statusFrame(reading, "\r\n");
        case Profile::askW:
            return askW(reading);
        case Profile::askSI:
            return askSI(reading);
        case Profile::askQ:
            return askQ(reading);
        case Profile::askIP:
            return askIP(reading);
        case Profile::askWCR:
            return askWCR(reading);
        case Profile::askEscP:
            return askEscP(reading);
        case Profile::streamSTX:
            return streamSTX(reading);
        case Profile::streamST:
            break;
    }
    return streamST(reading);
}

}  // namespace tolvek::sim
