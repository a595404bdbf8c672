/*
 * Looks a port name up in the mappings, falls back to the name itself, and puts the device
 * namespace prefix before the result unless it is there already.
 */
#include "platform/win32/device_path_win32.h"

#include <algorithm>

#include "base/ascii_case.h"

namespace tolvek {

std::optional<std::string_view> mappedDeviceFor(const std::vector<PortMapping>& mappings,
                                                std::string_view portName) {
    // Searching from the back makes the last mapping win: with COM1=COM5 followed by com1=COM7,
    // the name COM1 gives COM7.
    const auto mapped = std::find_if(mappings.rbegin(), mappings.rend(), [&](const auto& m) {
        return equalIgnoringAsciiCase(m.name, portName);
    });
    if (mapped == mappings.rend()) {
        return std::nullopt;
    }
    return mapped->device;
}

std::string devicePathFor(const std::vector<PortMapping>& mappings, std::string_view portName) {
    constexpr std::string_view deviceNamespace = "\\\\.\\";
    const std::string_view device = mappedDeviceFor(mappings, portName).value_or(portName);
    if (device.starts_with(deviceNamespace)) {
        return std::string(device);  // named in the device namespace already: \\.\COM23
    }
    return std::string(deviceNamespace) + std::string(device);
}

}  // namespace tolvek
