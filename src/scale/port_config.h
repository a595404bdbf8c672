#pragma once
// The port configuration file: its last line found as the bytes stream in, the fixed columns
// of that line, and the lookups that turn the column texts into port settings. Pure text
// functions.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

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

// Columns of a line that the settings are cut from; the rest of a line is never read.
inline constexpr std::size_t kConfigColumns = 20;

// Finds the file's last line while its bytes come in, block after block, keeping of each
// line only its first kConfigColumns bytes: memory stays fixed whatever the size of the file
// or of its lines. LF or CR LF ends a line, a lone CR is dropped, the physical end ends the
// last line. Ctrl-Z ends the file: at a line's start nothing more is read; inside a line it
// ends that line's text and the reading. A file ending in a line end has no further empty
// line. All other bytes, NUL included, are text.
class ConfigLineScanner {
  public:
    // Takes the next bytes of the file, which may end or begin anywhere in a line; false once
    // a Ctrl-Z has ended the reading (the bytes after it are not looked at).
    bool feed(std::string_view bytes);
    // Whether the bytes so far hold a line.
    bool hasLine() const { return hasLine_; }
    // The first columns of the last line so far (the file's last line once all is fed);
    // empty when there is no line.
    std::string_view lastLine() const { return {line_.data(), length_}; }

  private:
    enum class State { LineStart, InLine, Ended };

    State state_ = State::LineStart;
    bool hasLine_ = false;
    std::array<char, kConfigColumns> line_{};
    std::size_t length_ = 0;
};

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
