// The line request on Linux: termios2 carries the flags, the control characters and the rate
// as a number (BOTHER) in one ioctl. <asm/termbits.h> clashes with <termios.h>, so this file
// includes only the kernel's definitions.
#include <asm/termbits.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/posix/line_request_posix.h"

namespace tolvek {

static_assert(NCCS == kLineControlCharacters);

namespace {

constexpr tcflag_t kSpeedBits = CBAUD | (CBAUD << IBSHIFT);

// A standard rate keeps its classic code, so that tools reading the line the classic way
// see it; any other rate is given as a number (BOTHER).
tcflag_t speedCode(std::uint32_t rate) {
    constexpr struct {
        std::uint32_t rate;
        tcflag_t code;
    } kStandard[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400},
    };
    for (const auto& standard : kStandard) {
        if (standard.rate == rate) {
            return standard.code;
        }
    }
    return BOTHER;
}

}  // namespace

int setLine(int fd, const LineRequest& line) {
    termios2 request{};
    request.c_iflag = line.iflag;
    request.c_oflag = line.oflag;
    // The input rate follows the output rate (CIBAUD cleared).
    request.c_cflag = (line.cflag & ~kSpeedBits) | speedCode(line.rate);
    request.c_lflag = line.lflag;
    std::copy(line.cc.begin(), line.cc.end(), request.c_cc);
    request.c_ispeed = line.rate;
    request.c_ospeed = line.rate;
    return ::ioctl(fd, TCSETS2, &request) == 0 ? 0 : errno;
}

int getLine(int fd, LineRequest& line) {
    termios2 held{};
    if (::ioctl(fd, TCGETS2, &held) != 0) {
        return errno;
    }
    line.iflag = held.c_iflag;
    line.oflag = held.c_oflag;
    line.cflag = held.c_cflag & ~kSpeedBits;
    line.lflag = held.c_lflag;
    std::copy(held.c_cc, held.c_cc + NCCS, line.cc.begin());
    line.rate = held.c_ospeed;
    return 0;
}

bool isPseudoTerminal(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) {
        return false;
    }
    const unsigned int major = ::major(status.st_rdev);
    return (major >= UNIX98_PTY_SLAVE_MAJOR &&
            major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT) ||
           major == PTY_SLAVE_MAJOR;
}

}  // namespace tolvek
