#include "scale/scale_profile.h"

#include <algorithm>

#include "base/ascii_case.h"
#include "scale/byte_escapes.h"

namespace tolvek {
namespace {

// Statuses as the weight frames carry them, the letter and six weight characters.
constexpr char kStreamStatusPattern[] = "^(?<status>[EMDFOAI@U])(?<weight>.{0,6})";

// W -> STX, the weight, CR; "?" and a status byte instead of a weight while it cannot weigh.
constexpr char kAskWPattern[] = "^\\x02(?<sign>[-+]?)(?<weight>[0-9. ]+)(?<unit>[a-zA-Z]*) *$";

// SI CR LF -> "S S     125.67 g": S stable, D in motion; "S +" over, "S -" under range.
constexpr char kAskSIPattern[] =
    "^S +(?:(?<stable>S)|(?<unstable>D)|(?<over>\\+)|(?<under>-))"
    "(?: +(?<weight>-? *[0-9.]+) *(?<unit>[a-zA-Z%]*))? *$";

// Q CR LF -> "ST,+00123.45  g": ST stable, US in motion, OL overload.
constexpr char kAskQPattern[] =
    "^(?:(?<stable>ST)|(?<unstable>US)|(?<over>OL)),(?<sign>[-+]?)(?<weight>[0-9. ]*[0-9.])"
    " *(?<unit>[a-zA-Z%]*) *$";

// IP CR LF -> "   192.21 g  ?": a question mark while in motion.
constexpr char kAskIPPattern[] =
    "^(?<weight> *-? *[0-9.]+) +(?<unit>[a-zA-Z%]+) *(?<unstable>\\?)? *$";

// W CR -> LF, "  1.234kg" CR LF, a status line, ETX: the status line's first digit says
// 1 in motion, 2 over range.
constexpr char kAskWCRPattern[] =
    "^\\n(?<weight> *-? *[0-9.]+) *(?<unit>[a-zA-Z%]*)\\r\\n"
    "(?:(?<unstable>1)|(?<over>2)|[0-9])?[^\\x03]*$";

// ESC P -> "+     3.4 mg": a reply without a unit is in motion.
constexpr char kAskEscPPattern[] =
    "^(?<sign>[-+ ]) *(?<weight>[0-9.]+) *(?:(?<unit>[a-zA-Z%]+)|(?<unstable>)) *$";

// STX, status bytes A, B, C, six weight digits, six tare digits, CR. Status B: 0x02 negative,
// 0x04 over range, 0x08 in motion, on top of 0x20.
constexpr char kStreamSTXPattern[] =
    "^\\x02[\\x20-\\x7F]"
    "(?=(?<negative>[\\x22\\x23\\x26\\x27\\x2A\\x2B\\x2E\\x2F\\x32\\x33\\x36\\x37\\x3A\\x3B"
    "\\x3E\\x3F])?)"
    "(?=(?<over>[\\x24-\\x27\\x2C-\\x2F\\x34-\\x37\\x3C-\\x3F])?)"
    "(?=(?<unstable>[\\x28-\\x2F\\x38-\\x3F])?)"
    "[\\x20-\\x7F]{2}(?<weight>[0-9 ]{6})[0-9 ]{6}$";

// "ST,GS,+   1.234kg": ST stable, US in motion, OL overload; GS gross, NT net.
constexpr char kStreamSTPattern[] =
    "^(?:(?<stable>ST)|(?<unstable>US)|(?<over>OL)),[A-Z]{2},(?<sign>[-+]?)"
    "(?<weight>[0-9. ]*[0-9.]) *(?<unit>[a-zA-Z%]*) *$";

}  // namespace

const std::vector<ScaleProfile>& builtInProfiles() {
    static const std::vector<ScaleProfile> profiles = {
        {"stream-status", "", "", kStreamStatusPattern, "", "",
         "as the scale is set, e.g. 4800 8N2"},
        {"ask-W", "W", "\r", kAskWPattern, "T", "Z", "usually 9600 bit/s, 7E1"},
        {"ask-SI", "SI\r\n", "\r\n", kAskSIPattern, "T\r\n", "Z\r\n", "usually 9600 bit/s, 8N1"},
        {"ask-Q", "Q\r\n", "\r\n", kAskQPattern, "T\r\n", "Z\r\n", "usually 9600 bit/s, 8N1"},
        {"ask-IP", "IP\r\n", "\r\n", kAskIPPattern, "T\r\n", "Z\r\n", "usually 9600 bit/s, 8N1"},
        {"ask-W-CR", "W\r", "\x03", kAskWCRPattern, "T\r", "Z\r", "usually 9600 bit/s, 7E1"},
        {"ask-ESC-P", "\x1bP", "\r\n", kAskEscPPattern, "\x1bT", "\x1bV",
         "usually 1200 bit/s, 7O1"},
        {"stream-STX", "", "\r", kStreamSTXPattern, "T", "Z", "usually 9600 bit/s, 7E1"},
        {"stream-ST", "", "\r\n", kStreamSTPattern, "", "", "usually 9600 bit/s, 8N1"},
    };
    return profiles;
}

std::optional<ScaleProfile> findProfile(std::string_view name) {
    for (const ScaleProfile& profile : builtInProfiles()) {
        if (equalIgnoringAsciiCase(profile.name, name)) {
            return profile;
        }
    }
    return std::nullopt;
}

std::optional<std::string> frameEndFor(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> kNamed[] = {
        {"line", ""}, {"cr", "\r"}, {"lf", "\n"}, {"crlf", "\r\n"}, {"etx", "\x03"}};
    for (const auto& [name, bytes] : kNamed) {
        if (equalIgnoringAsciiCase(name, text)) {
            return std::string(bytes);
        }
    }
    std::optional<std::string> bytes = parseEscapes(text);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return bytes;
}

std::string frameEndName(std::string_view frameEnd) {
    if (frameEnd.empty()) {
        return "CR or LF";
    }
    if (frameEnd == "\r") {
        return "CR";
    }
    if (frameEnd == "\n") {
        return "LF";
    }
    if (frameEnd == "\r\n") {
        return "CR LF";
    }
    if (frameEnd == "\x03") {
        return "ETX";
    }
    return escapedBytes(frameEnd);
}

}  // namespace tolvek
