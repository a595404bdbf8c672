#pragma once
// The whole line as one request to the device: the four termios flag words, the control
// characters and the bit rate as a number (any rate the driver takes, not only the speed_t
// ones). Implemented once per OS. Linux sends it in one TCSETS2 and reads it back with
// TCGETS2: the C library's tcsetattr is not used, since it re-reads the line itself and fails
// a request whose parity or character size did not stick, so that its outcome would depend
// on what changed since the previous request rather than on the device.

#include <array>
#include <cstdint>

namespace tolvek {

inline constexpr int kLineControlCharacters = 19;  // the kernel's control character slots

struct LineRequest {
    std::uint32_t iflag = 0;
    std::uint32_t oflag = 0;
    std::uint32_t cflag = 0;  // without the speed bits: the rate stands on its own
    std::uint32_t lflag = 0;
    std::array<std::uint8_t, kLineControlCharacters> cc{};
    std::uint32_t rate = 0;

    bool operator==(const LineRequest&) const = default;
};

// Sends `line` to the device on `fd` in one request. Returns 0, or the errno.
int setLine(int fd, const LineRequest& line);

// Reads the line the device holds now into `line`. Returns 0, or the errno.
int getLine(int fd, LineRequest& line);

// True when `fd` is a pseudo-terminal, told by its device number, not by its name.
bool isPseudoTerminal(int fd);

}  // namespace tolvek
