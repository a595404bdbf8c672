#pragma once
// The line's bit rate as a number, any rate the driver accepts (not only the standard
// speed_t ones). Implemented once per OS: Linux uses termios2 (BOTHER).

#include <cstdint>

namespace tolvek {

// Sets the bit rate of the line on `fd`, leaving its other settings as they are.
// Returns 0, or the errno of the failing call.
int setLineRate(int fd, std::uint32_t rate);

// Reads the line's present output bit rate into `rate`. Returns 0, or the errno.
int getLineRate(int fd, std::uint32_t& rate);

}  // namespace tolvek
