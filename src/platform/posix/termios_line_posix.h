#pragma once
// The termios line built from the port's settings, applied whole, and the check that the
// device kept it.
//
// The line is raw: no canonical input, echo, signals or extended input processing; no CR/LF
// translation; no output processing; the receiver on and modem-control lines ignored
// (CREAD|CLOCAL); a read returns at once with what has arrived (VMIN 0, VTIME 0), so every
// byte value, NUL included, is delivered unchanged. It is built from the settings alone,
// never from what the device reported before, so the same settings make the same request
// whatever came earlier.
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

#include <cstdint>

#include "platform/posix/line_request_posix.h"
#include "scale/serial_device.h"

namespace tolvek {

// 0 when the line can be built, else the errno that rejects it (EINVAL).
int lineRejection(const LineSettings& line);

// The whole request for `line`.
LineRequest buildLineRequest(const LineSettings& line);

// True when the device kept every field of `wanted` that it can hold. A pseudo-terminal
// always carries 8 data bits without parity: from one, character size and the parity enable
// bit are taken as they come (its odd and mark/space flags, stop bits, flow control and raw
// flags do stick and are compared). The rate may differ within a UART's tolerance (3%).
bool deviceKeptLine(const LineRequest& wanted, const LineRequest& got, bool pseudoTerminal);

// The device as applying a line sees it; each call returns 0 or the errno.
class LineDevice {
  public:
    virtual ~LineDevice() = default;
    virtual int get(LineRequest& line) = 0;
    virtual int set(const LineRequest& line) = 0;
    virtual bool pseudoTerminal() const = 0;
};

// Sends the whole line in one request and reads it back. A line that cannot be built, a
// refused request or a line the device did not keep raises CE_SetStateFailed (EINVAL for
// the last), after the line held before has been put back.
void applyWholeLine(LineDevice& device, const LineSettings& line);

}  // namespace tolvek
