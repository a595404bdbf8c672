// Arbitrary bit rates on Linux through termios2: the rate is given as a number with BOTHER
// in place of a speed_t constant. <asm/termbits.h> clashes with <termios.h>, so this file
// includes only the kernel's definitions.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/posix/line_rate_posix.h"

namespace tolvek {

int setLineRate(int fd, std::uint32_t rate) {
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0) {
        return errno;
    }
    // CIBAUD cleared: the input rate follows the output rate.
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER;
    line.c_ispeed = rate;
    line.c_ospeed = rate;
    if (::ioctl(fd, TCSETS2, &line) != 0) {
        return errno;
    }
    return 0;
}

int getLineRate(int fd, std::uint32_t& rate) {
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0) {
        return errno;
    }
    rate = line.c_ospeed;
    return 0;
}

}  // namespace tolvek
