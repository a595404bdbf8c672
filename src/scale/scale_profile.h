#pragma once
// Scale profiles: what the program sends a scale and how it reads the scale's replies. Each
// built-in profile is named by what it sends, not by any maker:
//
//   request   bytes written to the line once per tick (or every --ask-every ms in live
//             mode); empty: the scale streams unasked
//   frameEnd  the bytes that end a reply; empty: CR or LF, whichever comes (as today's frames)
//   pattern   the reply pattern (weight/reply_pattern.h)
//   tare, zero  the bytes of those commands; empty: the scale has none
//   lineHint  the line settings such scales usually use, for the help
//
// findProfile: the built-in profile of that name (letter case ignored)
// frameEndFor: an end named cr, lf, crlf, etx or line (letter case ignored), or the bytes an
//              escaped text stands for (byte_escapes.h); none when it is neither or empty

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

struct ScaleProfile {
    std::string name;
    std::string request;
    std::string frameEnd;
    std::string pattern;
    std::string tare;
    std::string zero;
    std::string lineHint;
    bool operator==(const ScaleProfile&) const = default;
};

const std::vector<ScaleProfile>& builtInProfiles();

std::optional<ScaleProfile> findProfile(std::string_view name);

std::optional<std::string> frameEndFor(std::string_view text);

// How a frame end reads in help and messages: "CR", "LF", "CR LF", "ETX", "CR or LF", or the
// escaped bytes.
std::string frameEndName(std::string_view frameEnd);

}  // namespace tolvek
