#include "platform/posix/termios_line_posix.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>

namespace tolvek {

namespace {

constexpr std::pair<std::uint32_t, speed_t> kStandardSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

tcflag_t characterSize(TDataBits bits) {
    switch (bits) {
        case dbFive:
            return CS5;
        case dbSix:
            return CS6;
        case dbSeven:
            return CS7;
        case dbEight:
            return CS8;
    }
    return CS8;
}

tcflag_t parityFlags(TParityBits parity) {
    switch (parity) {
        case prNone:
            return 0;
        case prOdd:
            return PARENB | PARODD;
        case prEven:
            return PARENB;
        case prMark:
            return PARENB | PARODD | CMSPAR;
        case prSpace:
            return PARENB | CMSPAR;
    }
    return 0;
}

}  // namespace

int lineRejection(const LineSettings& line) {
    const bool rateOutOfRange =
        line.baudRate == 0 || line.baudRate > std::numeric_limits<std::int32_t>::max();
    if (line.stopBits == sbOne5StopBits || rateOutOfRange) {
        return EINVAL;
    }
    return 0;
}

std::optional<speed_t> standardSpeed(std::uint32_t rate) {
    for (const auto& [value, speed] : kStandardSpeeds) {
        if (value == rate) {
            return speed;
        }
    }
    return std::nullopt;
}

termios buildTermios(const LineSettings& line, termios base) {
    termios t = base;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);

    t.c_cflag |= CREAD | CLOCAL | characterSize(line.dataBits) | parityFlags(line.parity);
    if (line.stopBits == sbTwoStopBits) {
        t.c_cflag |= CSTOPB;
    }
    if (line.parityCheck) {
        t.c_iflag |= INPCK;
    }
    if (line.xonXoffOut) {
        t.c_iflag |= IXON;
    }
    if (line.xonXoffIn) {
        t.c_iflag |= IXOFF;
    }
    if (line.outCtsFlow || line.rtsControl == rtsHandshake) {
        t.c_cflag |= CRTSCTS;
    }
    t.c_cc[VSTART] = line.xonChar;
    t.c_cc[VSTOP] = line.xoffChar;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (const auto speed = standardSpeed(line.baudRate)) {
        cfsetispeed(&t, *speed);
        cfsetospeed(&t, *speed);
    }
    return t;
}

bool deviceKeptLine(const termios& wanted, const termios& got) {
    constexpr tcflag_t cflags = PARODD | CMSPAR | CSTOPB | CRTSCTS | CREAD | CLOCAL;
    constexpr tcflag_t iflags = INPCK | IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
    constexpr tcflag_t lflags = ICANON | ECHO | ISIG | IEXTEN;
    return (wanted.c_cflag & cflags) == (got.c_cflag & cflags) &&
           (wanted.c_iflag & iflags) == (got.c_iflag & iflags) &&
           (wanted.c_lflag & lflags) == (got.c_lflag & lflags) &&
           (wanted.c_oflag & OPOST) == (got.c_oflag & OPOST) &&
           wanted.c_cc[VMIN] == got.c_cc[VMIN] && wanted.c_cc[VTIME] == got.c_cc[VTIME];
}

bool rateMatches(std::uint32_t wanted, std::uint32_t got) {
    const auto difference = std::llabs(static_cast<long long>(wanted) - got);
    return difference * 100 <= static_cast<long long>(wanted) * 3;
}

}  // namespace tolvek
