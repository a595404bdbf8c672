#pragma once
// The serial backend of this OS, and how a configured port name becomes a device.
//
// A name becomes a device by these rules only: a name given in `mappings` (matched ignoring
// ASCII letter case; the last mapping of a name wins) opens its device; otherwise, on POSIX,
// COMn (n >= 1, decimal, letter case ignored) opens the OS's n-th serial port, a name that is
// a path under /dev/ (no "..") opens that device, and any other name names no device and fails
// to open with error 2, like an absent device; on Windows the name is opened as "\\.\"
// followed by the name, in the system's device namespace (a name already so written as it is).
// A device or name "tcp://HOST:PORT" (scale/network_address.h) opens a raw TCP connection to a
// scale on the network, with the serial device's semantics and no line settings. A malformed
// address fails to open with error 2. Only a mapping or the settings file's device can name a
// path or an address: the port configuration file's four columns cannot hold one.

#include <memory>
#include <vector>

#include "app/options.h"
#include "scale/serial_device.h"

namespace tolvek {

// A port name and the device it opens, as `--port NAME=DEVICE` gives them.
using PortMapping = PortOption;

std::unique_ptr<SerialBackend> createSerialBackend(std::vector<PortMapping> mappings);

}  // namespace tolvek
