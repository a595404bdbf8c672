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

// The file's lines: LF or CR LF ends a line, a lone CR is dropped, Ctrl-Z ends the file.
std::vector<std::string> configLines(std::string_view fileBytes);
PortSettings cutPortSettings(std::string_view line);

TBaudRate baudRateFromText(std::string_view text);
TParityBits parityFromText(std::string_view text);
TStopBits stopBitsFromText(std::string_view text);
TDataBits dataBitsFromText(std::string_view text);

}  // namespace tolvek
