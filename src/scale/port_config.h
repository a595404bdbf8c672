#pragma once
// The port configuration file: its lines, the fixed columns of its last line, and the
// lookups that turn the column texts into port settings. Pure text functions.

#include <string>
#include <string_view>
#include <vector>

#include "scale/com_port_types.h"

namespace tolvek {

// The five texts cut from the configuration line.
struct PortSettings {
    std::string port;      // columns 6 to 9
    std::string baud;      // columns 11 to 14
    std::string parity;    // column 16
    std::string dataBits;  // column 18
    std::string stopBits;  // column 20

    bool operator==(const PortSettings&) const = default;
};

// The file's lines, bytes unchanged: LF or CR LF ends a line, a lone CR is dropped, the
// physical end ends the last line. Ctrl-Z ends the file: at a line's start nothing more is
// read; inside a line it ends that line's text and the reading. A file ending in a line end
// has no further empty line.
std::vector<std::string> configLines(std::string_view fileBytes);

// The last of those lines into `line`, whose storage is reused; false (and `line` empty) when
// the file has no line.
bool lastConfigLine(std::string_view fileBytes, std::string& line);

// The fixed columns of the configuration line; a short line gives short or empty fields.
PortSettings cutPortSettings(std::string_view line);

// The lookups fold ASCII a-z to upper case and take the first table name equal to the text
// in full; no match gives the fallback (br9600, prNone, sbOneStopBit, dbEight).
TBaudRate baudRateFromText(std::string_view text);
// Also one letter, the initial of a parity name: n, o, e, m or s in either case.
TParityBits parityFromText(std::string_view text);
TStopBits stopBitsFromText(std::string_view text);
TDataBits dataBitsFromText(std::string_view text);

}  // namespace tolvek
