#pragma once
// Which device a port name opens on Windows: the system's device namespace "\\.\" followed by
// the mapped device name when the port name is mapped, else by the port name as it is.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_backend.h"

namespace tolvek {

// The device of the last mapping whose name equals `portName` ignoring ASCII letter case, or
// nothing when no mapping names it.
std::optional<std::string_view> mappedDeviceFor(const std::vector<PortMapping>& mappings,
                                                std::string_view portName);

// "\\.\" + the device of the last mapping whose name equals `portName` ignoring ASCII
// letter case, or "\\.\" + `portName` unchanged (any letter case: Windows ignores it); a
// device already written as "\\.\NAME" is opened as it is.
std::string devicePathFor(const std::vector<PortMapping>& mappings, std::string_view portName);

}  // namespace tolvek
