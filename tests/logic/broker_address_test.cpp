#include "broker/broker_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace tolvek {
namespace {

TEST(BrokerAddress, ReadsEachPartAndShowsItBack) {
    const struct {
        std::string text;
        BrokerAddress address;
        std::string shown;
    } rows[] = {
        {"mqtt://broker.shop/scale1",
         {false, "", "broker.shop", 1883, "scale1"},
         "mqtt://broker.shop:1883/scale1"},
        {"mqtt://192.168.0.5:1884/shop/north/3",
         {false, "", "192.168.0.5", 1884, "shop/north/3"},
         "mqtt://192.168.0.5:1884/shop/north/3"},
        {"mqtts://scales@broker/s",
         {true, "scales", "broker", 8883, "s"},
         "mqtts://scales@broker:8883/s"},
        {"mqtt://u@[fd00::5]:99/p", {false, "u", "fd00::5", 99, "p"}, "mqtt://u@[fd00::5]:99/p"},
        {"mqtt://[::1]/p", {false, "", "::1", 1883, "p"}, "mqtt://[::1]:1883/p"},
    };
    for (const auto& row : rows) {
        const auto parsed = parseBrokerAddress(row.text);
        ASSERT_TRUE(std::holds_alternative<BrokerAddress>(parsed))
            << row.text << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<BrokerAddress>(parsed), row.address) << row.text;
        EXPECT_EQ(brokerAddressText(row.address), row.shown);
    }
    EXPECT_EQ(brokerTopic({false, "", "h", 1883, "shop/s1"}, "weight"), "shop/s1/weight");
}

TEST(BrokerAddress, RefusesWhatIsNotOneAndSaysWhy) {
    const struct {
        std::string text;
        std::string why;
    } rows[] = {
        {"", "--mqtt needs a broker address"},
        {"http://broker/x", "--mqtt needs a broker address"},
        {"broker:1883/x", "--mqtt needs a broker address"},
        {"mqtt://broker", "a topic prefix is needed"},
        {"mqtt://broker/", "a topic prefix is needed"},
        {"mqtt://user:secret@broker/x", "never in the address"},
        {"mqtt://@broker/x", "the user is empty"},
        {"mqtt:///x", "the host is empty"},
        {"mqtt://broker:0/x", "from 1 to 65535"},
        {"mqtt://broker:65536/x", "from 1 to 65535"},
        {"mqtt://broker:18a3/x", "from 1 to 65535"},
        {"mqtt://broker:/x", "an IPv6 host goes in brackets"},
        {"mqtt://fd00::5/x", "an IPv6 host goes in brackets"},
        {"mqtt://[fd00::5/x", "an IPv6 host goes in brackets"},
        {"mqtt://broker/shop/#", "+ or #"},
        {"mqtt://broker/+/w", "+ or #"},
        {"mqtt://broker//x", "without an empty one"},
        {"mqtt://broker/x/", "without an empty one"},
    };
    for (const auto& row : rows) {
        const auto parsed = parseBrokerAddress(row.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << row.text;
        EXPECT_NE(std::get<std::string>(parsed).find(row.why), std::string::npos)
            << row.text << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<std::string>(parsed).find("secret"), std::string::npos);
    }
}

TEST(BrokerAddress, ClientIdNamesTheComputerAndTheFolder) {
    EXPECT_EQ(brokerClientId("till-2", 0x0123456789abcdefu), "tolvek1s-till-2-0123456789abcdef");
    EXPECT_EQ(brokerClientId("Shop PC.local", 1), "tolvek1s-Shop-PC-local-0000000000000001");
    EXPECT_EQ(brokerClientId("", 1), "tolvek1s-pc-0000000000000001");
    EXPECT_EQ(brokerClientId(std::string(100, 'h'), 1).size(), 9 + 32 + 1 + 16u);
    EXPECT_NE(brokerClientId("till", 1), brokerClientId("till", 2));
}

TEST(BrokerOptions, AreReadAndTheirCompanionsNeedThem) {
    const CommandLine given = parseCommandLine(
        {"--mqtt", "mqtt://scales@b/shop", "--mqtt-password-file", "/etc/pw", "--mqtt-commands"},
        kLinuxProgram);
    ASSERT_TRUE(given.ok()) << given.error;
    EXPECT_EQ(given.options.broker.address->user, "scales");
    EXPECT_EQ(given.options.broker.passwordFile, "/etc/pw");
    EXPECT_TRUE(given.options.broker.commands);
    EXPECT_EQ(parseCommandLine({}, kLinuxProgram).options.broker, BrokerOptions{});

    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"--mqtt"}, "--mqtt needs a broker address"},
        {{"--mqtt", "mqtt://b"}, "a topic prefix is needed"},
        {{"--mqtt-commands"}, "--mqtt-commands needs --mqtt"},
        {{"--mqtt-password-file", "pw"}, "--mqtt-password-file needs --mqtt"},
        {{"--mqtt", "mqtt://b/x", "--mqtt-password-file", "pw"}, "needs a user in the --mqtt"},
        {{"--mqtt", "mqtt://u@b/x", "--mqtt-password-file="}, "needs a file"},
    };
    for (const auto& row : refused) {
        const CommandLine parsed = parseCommandLine(row.args, kLinuxProgram);
        EXPECT_NE(parsed.error.find(row.error), std::string::npos)
            << row.args.front() << ": " << parsed.error;
    }
}

}  // namespace
}  // namespace tolvek
