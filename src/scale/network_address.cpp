/*
 * Recognises network device names and splits them into host and port. The prefix is checked first,
 * then the host is cut off at its closing bracket or at the first colon, and the remaining digits
 * go to portNumber. A failure at any step gives nothing, so a partial address is never returned.
 */
#include "scale/network_address.h"

#include "base/ascii_case.h"

namespace tolvek {

namespace {

constexpr std::string_view tcpPrefix = "tcp://";

// 1 to 65535 written with 1 to 5 decimal digits and nothing else.
std::optional<std::uint16_t> portNumber(std::string_view digits) {
    // Five digits reach at most 99999, so the sum below cannot overflow; "04001" passes as 4001,
    // but "004001" is refused.
    constexpr std::size_t maxDigits = 5;
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (number < 1 || number > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

}  // namespace

bool isNetworkDevice(std::string_view device) {
    return device.size() >= tcpPrefix.size() &&
           equalIgnoringAsciiCase(device.substr(0, tcpPrefix.size()), tcpPrefix);
}

std::optional<NetworkAddress> parseNetworkAddress(std::string_view device) {
    if (!isNetworkDevice(device)) {
        return std::nullopt;
    }
    const std::string_view rest = device.substr(tcpPrefix.size());
    std::string_view host;
    std::string_view afterHost;
    if (!rest.empty() && rest.front() == '[') {
        // An IPv6 address: its colons are inside the brackets.
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // For "[::1]:4001" close is 4, so the host is the three characters "::1" and ":4001" is
        // left.
        host = rest.substr(1, close - 1);
        afterHost = rest.substr(close + 1);
    } else {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        host = rest.substr(0, colon);
        // The colon stays in front, so both host forms meet the same test below.
        afterHost = rest.substr(colon);
    }
    // The empty test must come before front(), which is undefined on an empty view.
    if (host.empty() || host.find_first_of("[]/") != std::string_view::npos || afterHost.empty() ||
        afterHost.front() != ':') {
        return std::nullopt;
    }
    const auto port = portNumber(afterHost.substr(1));
    if (!port) {
        return std::nullopt;
    }
    return NetworkAddress{std::string(host), *port};
}

}  // namespace tolvek
