#pragma once
// A scale on the network, on POSIX: a raw TCP connection used as the scale port's serial
// device, for a --port mapping whose device is "tcp://HOST:PORT" (scale/network_address.h).
//
// open: getaddrinfo of the host and port, then for each address a non-blocking socket whose
//   connect is waited for at most a second in all, so that an unanswering host never holds
//   the window thread; then TCP_NODELAY and SO_KEEPALIVE. CE_OpenFailed with errno and the
//   call (socket, connect, poll, getsockopt, setsockopt); a refused connection gives
//   ECONNREFUSED, an unanswered one ETIMEDOUT, both with the call "connect". getaddrinfo's
//   own codes become errno values: a host that is not found ENOENT, a resolver that cannot
//   answer now EAGAIN, EAI_SYSTEM its errno, anything else EINVAL. A malformed address fails
//   with ENOENT and names no call, as a port name that names no device.
// setQueueSizes: the serial device's check alone. applyLine, applyTimeouts, readModemStatus:
//   nothing; no line setting applies to a network scale.
// readAvailable: one recv of what has arrived, without waiting. A peer that closed (an
//   orderly end reads as ECONNRESET) or a connection that dropped raises
//   EComPortDeviceGone(CE_ReadFailed, errno, "recv"): the port closes, the next tick reconnects.
// writeAvailable: one send (MSG_NOSIGNAL) of what the socket takes now; a dropped connection
//   raises EComPortDeviceGone(CE_WriteFailed, errno, "send"). unsentBytes: TIOCOUTQ (bytes
//   not yet acknowledged by the peer).
// discardInput / purge: receive and drop what had arrived when called (FIONREAD, recv).
// arrivalHandle: the socket, readable once bytes arrive or the peer closes.

#include <memory>
#include <string_view>

#include "scale/serial_device.h"

namespace tolvek {

// Connects to the scale that `device` ("tcp://HOST:PORT") names.
std::unique_ptr<SerialDevice> openTcpDevice(std::string_view device);

}  // namespace tolvek
