#include "scale/port_config.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scale/ascii_case.h"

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

// Reads the file's lines one after the other into `text` and calls `lineEnded` after each:
// LF or CR LF ends a line, a lone CR is dropped, the physical end ends the last line. Ctrl-Z
// ends the file: at a line's start nothing more is read; inside a line it ends that line's
// text and the reading. A file ending in a line end has no further empty line.
template <typename LineEnded>
void scanConfigLines(std::string_view fileBytes, std::string& text, LineEnded lineEnded) {
    std::size_t at = 0;
    bool ended = false;
    // Before each line: the physical end or a Ctrl-Z ends the file.
    while (!ended && at < fileBytes.size() && fileBytes[at] != kEndOfFile) {
        text.clear();
        while (at < fileBytes.size()) {
            const char c = fileBytes[at];
            if (c == kLineFeed) {
                ++at;
                break;
            }
            if (c == kCarriageReturn) {
                ++at;
                if (at < fileBytes.size() && fileBytes[at] == kLineFeed) {
                    ++at;
                    break;
                }
                continue;  // a lone CR is dropped and the line goes on
            }
            if (c == kEndOfFile) {
                ended = true;  // ends this line's text and the reading
                break;
            }
            text += c;
            ++at;
        }
        lineEnded();
    }
}

}  // namespace

std::vector<std::string> configLines(std::string_view fileBytes) {
    std::vector<std::string> lines;
    std::string line;
    scanConfigLines(fileBytes, line, [&] { lines.push_back(std::move(line)); });
    return lines;
}

bool lastConfigLine(std::string_view fileBytes, std::string& line) {
    // Each line is read into `line` over the one before; what stays is the last.
    bool any = false;
    scanConfigLines(fileBytes, line, [&] { any = true; });
    if (!any) {
        line.clear();
    }
    return any;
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
