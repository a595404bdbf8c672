#include "scale/port_config.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/ascii_case.h"

namespace tolvek {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z

template <typename Value>
struct Name {
    std::string_view text;
    Value value;
};

constexpr Name<TBaudRate> kBaudNames[] = {
    {"Custom", brCustom}, {"110", br110},       {"300", br300},       {"600", br600},
    {"1200", br1200},     {"2400", br2400},     {"4800", br4800},     {"9600", br9600},
    {"14400", br14400},   {"19200", br19200},   {"38400", br38400},   {"56000", br56000},
    {"57600", br57600},   {"115200", br115200}, {"128000", br128000}, {"256000", br256000},
};
constexpr Name<TParityBits> kParityNames[] = {
    {"None", prNone}, {"Odd", prOdd}, {"Even", prEven}, {"Mark", prMark}, {"Space", prSpace},
};
constexpr Name<TStopBits> kStopBitsNames[] = {
    {"1", sbOneStopBit},
    {"1.5", sbOne5StopBits},
    {"2", sbTwoStopBits},
};
constexpr Name<TDataBits> kDataBitsNames[] = {
    {"5", dbFive},
    {"6", dbSix},
    {"7", dbSeven},
    {"8", dbEight},
};

// The first name equal to `text` (ASCII letters folded to upper case) gives its value;
// no match gives the fallback.
template <typename Value, std::size_t N>
Value lookUp(const Name<Value> (&names)[N], std::string_view text, Value fallback) {
    for (const Name<Value>& name : names) {
        if (equalIgnoringAsciiCase(text, name.text)) {
            return name.value;
        }
    }
    return fallback;
}

// Characters `first` to `first + width - 1` (from 1) of the line, fewer when it is short.
std::string column(std::string_view line, std::size_t first, std::size_t width) {
    return first > line.size() ? std::string() : std::string(line.substr(first - 1, width));
}

}  // namespace

bool ConfigLineScanner::feed(std::string_view bytes) {
    // Worked on in locals: the stores of text bytes could otherwise alias the members.
    State state = state_;
    std::size_t length = length_;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at != end && state != State::Ended) {
        if (state == State::InLine && length == line_.size()) {
            // The columns are full: only the line's end matters, found without a look at
            // each byte of a long line.
            const auto* lineFeed = static_cast<const char*>(
                std::memchr(at, kLineFeed, static_cast<std::size_t>(end - at)));
            const char* const lineEnd = lineFeed != nullptr ? lineFeed : end;
            const auto* endOfFile = static_cast<const char*>(
                std::memchr(at, kEndOfFile, static_cast<std::size_t>(lineEnd - at)));
            at = endOfFile != nullptr ? endOfFile : lineEnd;
            if (at == end) {
                break;
            }
        }
        const char c = *at++;
        if (state == State::LineStart) {
            // Before each line: a Ctrl-Z ends the file.
            if (c == kEndOfFile) {
                state = State::Ended;
                break;
            }
            state = State::InLine;
            hasLine_ = true;
            length = 0;
        }
        // A line once begun is the last line until another begins.
        if (c == kLineFeed) {
            state = State::LineStart;  // LF, or the LF of CR LF
        } else if (c == kEndOfFile) {
            state = State::Ended;  // ends this line's text and the reading
        } else if (c != kCarriageReturn && length < line_.size()) {
            line_[length++] = c;  // a CR is dropped, LF or not after it
        }
    }
    state_ = state;
    length_ = length;
    return state != State::Ended;
}

PortSettings cutPortSettings(std::string_view line) {
    return PortSettings{
        .port = column(line, 6, 4),
        .baud = column(line, 11, 4),
        .parity = column(line, 16, 1),
        .dataBits = column(line, 18, 1),
        .stopBits = column(line, 20, 1),
    };
}

TBaudRate baudRateFromText(std::string_view text) {
    return lookUp(kBaudNames, text, br9600);
}

TParityBits parityFromText(std::string_view text) {
    // One letter, as the MODE command writes it, selects the name it begins.
    if (text.size() == 1) {
        for (const Name<TParityBits>& name : kParityNames) {
            if (upperAscii(text[0]) == upperAscii(name.text[0])) {
                return name.value;
            }
        }
    }
    return lookUp(kParityNames, text, prNone);
}

TStopBits stopBitsFromText(std::string_view text) {
    return lookUp(kStopBitsNames, text, sbOneStopBit);
}

TDataBits dataBitsFromText(std::string_view text) {
    return lookUp(kDataBitsNames, text, dbEight);
}

}  // namespace tolvek
