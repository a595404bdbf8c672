#pragma once
// The termios line built from the port's settings, and the check that the device kept it.
//
// The line is raw: no canonical input, echo, signals or extended input processing; no CR/LF
// translation; no output processing; the receiver on and modem-control lines ignored
// (CREAD|CLOCAL); a read returns at once with what has arrived (VMIN 0, VTIME 0), so every
// byte value, NUL included, is delivered unchanged.
//
// Settings with no exact POSIX equivalent take the closest mapping:
//  - Parity.Check sets INPCK: a byte with a parity or framing error is read as NUL. Neither
//    IGNPAR (which drops the byte) nor PARMRK (which inserts marker bytes) is set, so
//    Parity.Replace adds nothing and Parity.ReplaceChar cannot be chosen: NUL stands in.
//  - XonXoffOut sets IXON, XonXoffIn IXOFF, with XonChar and XoffChar as VSTART and VSTOP.
//  - OutCTSFlow or rtsHandshake sets CRTSCTS (Linux has one flag for both directions).
//  - OutDSRFlow, DSRSensitivity, dtrHandshake, rtsToggle, TxContinueOnXoff and EventChar
//    have no termios equivalent and change nothing.
//  - DiscardNull has no POSIX equivalent: NUL bytes are always delivered.
//  - 1.5 stop bits do not exist on POSIX; such a line is rejected (EINVAL), as is a rate
//    of 0 (which would hang the line up).
// DTR and RTS are set by the device after the line (TIOCMBIC/TIOCMBIS), not by termios.

#include <termios.h>

#include <cstdint>
#include <optional>

#include "scale/serial_device.h"

namespace tolvek {

// 0 when the line can be built, else the errno that rejects it (EINVAL).
int lineRejection(const LineSettings& line);

// The termios for `line`, starting from `base` (the device's present termios). The bit rate
// is set here only when it is a standard rate; other rates go through setLineRate().
termios buildTermios(const LineSettings& line, termios base);

// The speed_t constant of a standard rate.
std::optional<speed_t> standardSpeed(std::uint32_t rate);

// True when the device kept what matters of `wanted`. Data bits and the parity enable bit
// are not compared: a pseudo-terminal forces 8 bits and no parity whatever it is asked,
// while keeping odd/mark flags, stop bits, flow control and raw flags.
bool deviceKeptLine(const termios& wanted, const termios& got);

// True when a rate read back is within a UART's tolerance (3%) of the one asked for;
// drivers report the rate they can make, which may differ slightly for unusual rates.
bool rateMatches(std::uint32_t wanted, std::uint32_t got);

}  // namespace tolvek
