#pragma once
// Where --mqtt publishes: "mqtt://[USER@]HOST[:PORT]/PREFIX", or "mqtts://" for TLS.
//
//   mqtt://broker.shop:1883/shop/scale1    host broker.shop, port 1883, topics shop/scale1/...
//   mqtts://scales@[fd00::5]/north/3       user scales, IPv6 host, port 8883
//
// The port is 1883 (8883 for mqtts) unless given. PREFIX is one or more topic levels, without
// an empty level and without the wildcards + and #. A password never goes in the address (it
// would show in the process list and in logs): it is refused there, and read from a file.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tolvek {

struct BrokerAddress {
    bool tls = false;
    std::string user;  // empty: no login
    std::string host;  // an IPv6 address without its brackets
    int port = 1883;
    std::string prefix;
    bool operator==(const BrokerAddress&) const = default;
};

// The address, or the line that refuses the text.
std::variant<BrokerAddress, std::string> parseBrokerAddress(std::string_view text);

// The address as it is shown: scheme, user, host (IPv6 in brackets), port and prefix.
std::string brokerAddressText(const BrokerAddress& address);

// PREFIX/LEAF: "shop/scale1/weight".
std::string brokerTopic(const BrokerAddress& address, std::string_view leaf);

// The client's name for the broker: one per computer and folder, so that the copies of twenty
// folders never take each other's connection. "tolvek1s-HOST-KEY": the host name's letters,
// digits and hyphens (others become hyphens, at most 32), the folder's key in hexadecimal.
std::string brokerClientId(std::string_view hostName, std::uint64_t folderKey);

}  // namespace tolvek
