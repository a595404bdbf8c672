#pragma once
// A scale on the network, on Windows: a raw TCP connection used as the scale port's serial
// device, for a --port mapping whose device is "tcp://HOST:PORT" (scale/network_address.h).
//
// open: Winsock started for the device's life; getaddrinfo of the host and port, then for
//   each address a non-blocking socket whose connect is waited for (select) at most a second
//   in all, so that an unanswering host never holds the window thread; then TCP_NODELAY,
//   SO_KEEPALIVE and the arrival event (WSAEventSelect FD_READ|FD_CLOSE, which keeps the
//   socket non-blocking). CE_OpenFailed with the Winsock error and the call (WSAStartup,
//   getaddrinfo, socket, ioctlsocket, select, getsockopt, setsockopt, WSACreateEvent,
//   WSAEventSelect); a refused connection gives WSAECONNREFUSED, an unanswered one
//   WSAETIMEDOUT, both with the call "connect". A malformed address fails with 2
//   (ERROR_FILE_NOT_FOUND) and names no call, as a port name that names no device.
//   Windows itself retries a refused connection for about a second before reporting it,
//   so there a refusal may end the wait as WSAETIMEDOUT.
// setQueueSizes: the serial device's check alone. applyLine, applyTimeouts, readModemStatus:
//   nothing; no line setting applies to a network scale.
// readAvailable: one recv of what has arrived, without waiting. A peer that closed (an
//   orderly end reads as WSAECONNRESET) or a connection that dropped raises
//   EComPortDeviceGone(CE_ReadFailed, error, "recv"): the port closes, the next tick
//   reconnects.
// writeAvailable: one send of what the socket takes now; a dropped connection raises
//   EComPortDeviceGone(CE_WriteFailed, error, "send"). unsentBytes: 0 (Windows cannot tell).
// discardInput / purge: receive and drop what had arrived when called (ioctlsocket, recv).
// arrivalHandle: the socket's event. watchArrival resets it (WSAEnumNetworkEvents) and then
//   looks whether bytes or the peer's end already wait (a recv with MSG_PEEK, which also lets
//   the next arrival set the event again): if so it sets the event at once, so live mode
//   neither spins on a set event nor misses bytes that came before the wait.

#include <memory>
#include <string_view>

#include "scale/serial_device.h"

namespace tolvek {

// Connects to the scale that `device` ("tcp://HOST:PORT") names.
std::unique_ptr<SerialDevice> openTcpDevice(std::string_view device);

}  // namespace tolvek
