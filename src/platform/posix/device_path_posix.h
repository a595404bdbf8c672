#pragma once
// Which device path a port name opens on POSIX: a mapped name its device, COMn /dev/ttyS(n-1),
// a name that is itself a device under /dev/ or a tcp://HOST:PORT address that device.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_backend.h"

namespace tolvek {

// The device that `portName` names, or nothing when neither rule applies.
std::optional<std::string> devicePathFor(const std::vector<PortMapping>& mappings,
                                         std::string_view portName);

}  // namespace tolvek
