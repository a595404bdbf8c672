#pragma once
// A scale on the network: a device name "tcp://HOST:PORT" (a --port mapping's device) names a
// raw TCP connection instead of a serial device.
//
// The prefix "tcp://" is matched ignoring ASCII letter case. HOST is a name or an IPv4
// address, or an IPv6 address in brackets ("tcp://[::1]:4001"); PORT is 1 to 65535 in plain
// decimal. Nothing may follow the port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

struct NetworkAddress {
    std::string host;  // without the brackets of an IPv6 address
    std::uint16_t port = 0;

    bool operator==(const NetworkAddress&) const = default;
};

// True when `device` starts with "tcp://": it names a network scale, well formed or not.
bool isNetworkDevice(std::string_view device);

// The host and port of a network device name; nothing when the name is not of the form
// above (no host, no port, a port out of range, anything after the port).
std::optional<NetworkAddress> parseNetworkAddress(std::string_view device);

}  // namespace tolvek
