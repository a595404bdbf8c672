#include "platform/win32/device_path_win32.h"

#include <algorithm>

#include "scale/ascii_case.h"

namespace tolvek {

std::string devicePathFor(const std::vector<PortMapping>& mappings, std::string_view portName) {
    constexpr std::string_view deviceNamespace = "\\\\.\\";
    const auto mapped = std::find_if(mappings.rbegin(), mappings.rend(), [&](const auto& m) {
        return equalIgnoringAsciiCase(m.name, portName);
    });
    const std::string_view device = mapped != mappings.rend() ? mapped->device : portName;
    return std::string(deviceNamespace) + std::string(device);
}

}  // namespace tolvek
