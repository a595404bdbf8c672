#include "scale/network_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/row_names.h"

namespace tolvek {
namespace {

struct AddressRow {
    const char* name;
    const char* device;
    std::optional<NetworkAddress> expected;  // nothing: malformed
};

class NetworkAddressParsing : public testing::TestWithParam<AddressRow> {};

TEST_P(NetworkAddressParsing, GivesHostAndPortOrNothing) {
    const AddressRow& row = GetParam();
    EXPECT_TRUE(isNetworkDevice(row.device));
    EXPECT_EQ(parseNetworkAddress(row.device), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NetworkAddressParsing,
    testing::Values(
        AddressRow{"Ipv4", "tcp://127.0.0.1:4001", NetworkAddress{"127.0.0.1", 4001}},
        AddressRow{"HostName", "tcp://scale-7.example:23", NetworkAddress{"scale-7.example", 23}},
        AddressRow{"PrefixInCapitals", "TCP://10.0.0.5:4001", NetworkAddress{"10.0.0.5", 4001}},
        AddressRow{"Ipv6InBrackets", "tcp://[::1]:4001", NetworkAddress{"::1", 4001}},
        AddressRow{"LowestPort", "tcp://h:1", NetworkAddress{"h", 1}},
        AddressRow{"HighestPort", "tcp://h:65535", NetworkAddress{"h", 65535}},
        AddressRow{"NothingAfterPrefix", "tcp://", std::nullopt},
        AddressRow{"NoPort", "tcp://127.0.0.1", std::nullopt},
        AddressRow{"EmptyPort", "tcp://127.0.0.1:", std::nullopt},
        AddressRow{"NoHost", "tcp://:4001", std::nullopt},
        AddressRow{"PortZero", "tcp://127.0.0.1:0", std::nullopt},
        AddressRow{"PortAboveRange", "tcp://127.0.0.1:65536", std::nullopt},
        AddressRow{"PortTooLong", "tcp://127.0.0.1:000004001", std::nullopt},
        AddressRow{"SignedPort", "tcp://127.0.0.1:+4001", std::nullopt},
        AddressRow{"PortNotANumber", "tcp://127.0.0.1:telnet", std::nullopt},
        AddressRow{"PathAfterPort", "tcp://127.0.0.1:4001/", std::nullopt},
        AddressRow{"Ipv6WithoutBrackets", "tcp://::1:4001", std::nullopt},
        AddressRow{"Ipv6Unclosed", "tcp://[::1:4001", std::nullopt},
        AddressRow{"Ipv6EmptyBrackets", "tcp://[]:4001", std::nullopt},
        AddressRow{"Ipv6WithoutPort", "tcp://[::1]", std::nullopt},
        AddressRow{"TwoPorts", "tcp://h:1:2", std::nullopt}),
    test::RowName{});

TEST(NetworkDeviceNames, OnlyTheTcpPrefixNamesANetworkScale) {
    for (const char* serial : {"/dev/ttyUSB0", "COM1", "tcp:/h:1", "udp://h:1", "tc", ""}) {
        EXPECT_FALSE(isNetworkDevice(serial)) << serial;
        EXPECT_EQ(parseNetworkAddress(serial), std::nullopt) << serial;
    }
}

}  // namespace
}  // namespace tolvek
