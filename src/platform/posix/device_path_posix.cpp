#include "platform/posix/device_path_posix.h"

#include <algorithm>
#include <cstdint>

#include "base/ascii_case.h"
#include "scale/network_address.h"

namespace tolvek {

namespace {

// n of "COMn" with n >= 1 written in plain decimal (no sign, no leading zero).
std::optional<std::uint32_t> comPortNumber(std::string_view name) {
    constexpr std::string_view prefix = "com";
    constexpr std::size_t maxDigits = 9;  // keeps n far from overflow
    if (name.size() <= prefix.size() || !equalIgnoringAsciiCase(name.substr(0, 3), prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > maxDigits || digits.front() == '0') {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

}  // namespace

std::optional<std::string> devicePathFor(const std::vector<PortMapping>& mappings,
                                         std::string_view portName) {
    const auto mapped = std::find_if(mappings.rbegin(), mappings.rend(), [&](const auto& m) {
        return equalIgnoringAsciiCase(m.name, portName);
    });
    if (mapped != mappings.rend()) {
        return mapped->device;
    }
    if (const auto number = comPortNumber(portName)) {
        return "/dev/ttyS" + std::to_string(*number - 1);
    }
    // A device named in full (the settings file's): the port configuration file's four
    // columns can never hold one.
    const bool underDev = portName.starts_with("/dev/") &&
                          portName.find("/../") == std::string_view::npos &&
                          !portName.ends_with("/..");
    if (underDev || isNetworkDevice(portName)) {
        return std::string(portName);
    }
    return std::nullopt;
}

}  // namespace tolvek
