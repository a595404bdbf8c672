/*
 * Turns port settings into a termios request and has a device take it whole or not at all.
 * applyWholeLine refuses settings termios cannot express, saves the current line, sends the built
 * request and reads it back for deviceKeptLine to compare. Once the request has been sent, a
 * failure first tries to put the saved line back, then throws EComPort.
 */
#include "platform/posix/termios_line_posix.h"

#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace tolvek {

namespace {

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
    // A value outside the enumeration falls back to 8 data bits.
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
            // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0
            // (space).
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

LineRequest buildLineRequest(const LineSettings& line) {
    LineRequest request;
    request.cflag = CREAD | CLOCAL | characterSize(line.dataBits) | parityFlags(line.parity);
    if (line.stopBits == sbTwoStopBits) {
        request.cflag |= CSTOPB;
    }
    if (line.outCtsFlow || line.rtsControl == rtsHandshake) {
        request.cflag |= CRTSCTS;
    }
    if (line.parityCheck) {
        request.iflag |= INPCK;
    }
    if (line.xonXoffOut) {
        request.iflag |= IXON;
    }
    if (line.xonXoffIn) {
        request.iflag |= IXOFF;
    }
    request.cc[VSTART] = line.xonChar;
    request.cc[VSTOP] = line.xoffChar;
    request.cc[VMIN] = 0;
    request.cc[VTIME] = 0;
    request.rate = line.baudRate;
    return request;
}

bool deviceKeptLine(const LineRequest& wanted, const LineRequest& got, bool pseudoTerminal) {
    // Bits masked out here are not compared. A request for 7 bits with even parity thus passes on
    // a pseudo-terminal that reports 8 bits without parity, while a lost PARODD still fails.
    const std::uint32_t forcedByPseudoTerminal = pseudoTerminal ? CSIZE | PARENB : 0;
    const std::uint32_t cflags =
        (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CREAD | CLOCAL) &
        ~forcedByPseudoTerminal;
    constexpr std::uint32_t iflags = IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                     IGNCR | ICRNL | IXON | IXOFF | IXANY;
    constexpr std::uint32_t lflags = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    // Signed 64-bit arithmetic, so that a device rate above the wanted one gives no wrapped
    // difference. For 9600 the limit is 288: 9888 passes (28800 <= 28800), 9889 does not (28900).
    const auto rateDifference = std::llabs(static_cast<long long>(wanted.rate) - got.rate);
    return (wanted.cflag & cflags) == (got.cflag & cflags) &&
           (wanted.iflag & iflags) == (got.iflag & iflags) &&
           (wanted.lflag & lflags) == (got.lflag & lflags) &&
           (wanted.oflag & OPOST) == (got.oflag & OPOST) && wanted.cc[VMIN] == got.cc[VMIN] &&
           wanted.cc[VTIME] == got.cc[VTIME] && wanted.cc[VSTART] == got.cc[VSTART] &&
           wanted.cc[VSTOP] == got.cc[VSTOP] &&
           rateDifference * 100 <= static_cast<long long>(wanted.rate) * 3;
}

void applyWholeLine(LineDevice& device, const LineSettings& line) {
    if (const int rejection = lineRejection(line)) {
        // A line termios cannot express: refused as the call that would apply it would be.
        throw EComPort(CE_SetStateFailed, rejection, "TCSETS2");
    }
    // Read before anything is changed, since later failures put this line back; if the read itself
    // fails, nothing has been sent to the device.
    LineRequest previous;
    if (const int error = device.get(previous)) {
        throw EComPort(CE_SetStateFailed, error, "TCGETS2");
    }
    const LineRequest wanted = buildLineRequest(line);
    // Putting the previous line back is best effort: the rejection matters more.
    if (const int error = device.set(wanted)) {
        device.set(previous);
        throw EComPort(CE_SetStateFailed, error, "TCSETS2");
    }
    // A terminal driver may report success after taking only part of a request, so the result is
    // read back rather than assumed.
    LineRequest got;
    if (const int error = device.get(got)) {
        device.set(previous);
        throw EComPort(CE_SetStateFailed, error, "TCGETS2");
    }
    if (!deviceKeptLine(wanted, got, device.pseudoTerminal())) {
        device.set(previous);
        throw EComPort(CE_SetStateFailed, EINVAL, "TCSETS2");
    }
}

}  // namespace tolvek
