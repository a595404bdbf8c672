#pragma once
// How fast a serial line carries frames. Each byte costs one start bit, the data bits, a
// parity bit unless parity is none, and the stop bits: 4800 bit/s with 8 data bits, no
// parity and 2 stop bits carries 4800 / 11 = 436 bytes a second.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvek::sim {

struct LineFormat {
    unsigned baud = 4800;
    char parity = 'n';  // n, o, e, m or s
    unsigned dataBits = 8;
    unsigned stopBits = 2;

    bool operator==(const LineFormat&) const = default;
};

// "BAUD,PARITY,DATA,STOP" as in a configuration line, e.g. "4800,n,8,2".
std::optional<LineFormat> lineFormatFromText(std::string_view text);

double bytesPerSecond(const LineFormat& line);

// Nanoseconds after the start at which the line has carried `bytes` bytes.
std::int64_t lineDeadlineNs(std::uint64_t bytes, double bytesPerSecond);

// Nanoseconds after the start at which frame number `frames` is due at `framesPerSecond`.
std::int64_t rateDeadlineNs(std::uint64_t frames, double framesPerSecond);

}  // namespace tolvek::sim
