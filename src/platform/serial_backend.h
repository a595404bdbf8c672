#pragma once
// The serial backend of this OS, and how a configured port name becomes a device.
//
// A name becomes a device by two rules only: a name given in `mappings` (matched ignoring
// ASCII letter case; the last mapping of a name wins) opens its device; otherwise, on POSIX,
// COMn (n >= 1, decimal, letter case ignored) opens the OS's n-th serial port and any other
// name names no device and fails to open with error 2, like an absent device; on Windows the
// name is opened as "\\.\" followed by the name, in the system's device namespace.
// A mapping's device "tcp://HOST:PORT" (scale/network_address.h) opens a raw TCP connection
// to a scale on the network, with the serial device's semantics and no line settings; a
// configured port name never does. A malformed address fails to open with error 2.

#include <memory>
#include <vector>

#include "app/options.h"
#include "scale/serial_device.h"

namespace tolvek {

// A port name and the device it opens, as `--port NAME=DEVICE` gives them.
using PortMapping = PortOption;

std::unique_ptr<SerialBackend> createSerialBackend(std::vector<PortMapping> mappings);

}  // namespace tolvek
