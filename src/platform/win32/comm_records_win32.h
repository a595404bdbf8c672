#pragma once
// The two records the Win32 serial calls take, built from the port's own settings.
//
// buildDeviceControlBlock: the DCB for SetCommState. Every field is set: the line (rate, data
//   bits, parity, stop bits), binary mode, parity checking, flow control in both directions,
//   the DTR and RTS modes (disable holds the line off), error replacement only when parity is
//   both checked and replaced, NUL handling, no abort on error, the software flow-control
//   limits at a quarter of the receive queue and its characters; every other field is 0.
//   Never built from what GetCommState reports, so nothing the driver held leaks in.
// buildCommTimeouts: the COMMTIMEOUTS for SetCommTimeouts, each signed value passed as its
//   unsigned 32-bit pattern (-1 is MAXDWORD).

#include "platform/win32/windows_api_win32.h"
#include "scale/serial_device.h"

namespace tolvek {

DCB buildDeviceControlBlock(const LineSettings& line);
COMMTIMEOUTS buildCommTimeouts(const CommTimeouts& timeouts);

}  // namespace tolvek
