// --mqtt in the Windows program under Wine, publishing to Debian's mosquitto on 127.0.0.1: a
// frame on COM1 reaches a subscriber as JSON beside "online", closing the window says
// "offline", and mqtts://, which this build's library cannot do, is refused at start.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_win32/wine_session.h"
#include "support/http_client.h"
#include "support/mosquitto_broker.h"

namespace tolvek::e2e {
namespace {

using test::jsonField;
using test::MosquittoBroker;
using test::TopicWatch;

TEST(WindowsBroker, AFramePublishesJsonBesideOnlineAndClosingTheWindowSaysOffline) {
    MosquittoBroker broker;
    TopicWatch watch(broker.port(), "till/#");
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const auto program = wine.start({"--mqtt", broker.address("till")});
    ASSERT_TRUE(watch.waitFor("till/status", "online", kFewTicks)) << wine.log();
    EXPECT_NE(wine.log().find("tolvek1s: connected to the broker " + broker.address("till")),
              std::string::npos)
        << wine.log();

    wine.com1().write("E001250\r\n");
    ASSERT_TRUE(watch.waitFor("till/weight", "\"text\":\"001250\"", kFewTicks)) << wine.log();
    EXPECT_EQ(readBytes(wine.driveC().file("Peso.txt")), "001250");
    const std::string json = watch.payloads("till/weight").back();
    EXPECT_EQ(jsonField(json, "status"), "\"E\"");
    EXPECT_EQ(jsonField(json, "isWeight"), "true");
    EXPECT_EQ(jsonField(json, "port"), "\"com1\"");
    EXPECT_EQ(jsonField(json, "broker"), "\"connected\"");
    EXPECT_EQ(jsonField(json, "version"), "\"" TOLVEK_VERSION "\"");

    const std::vector<std::string> windows = wine.windowsTitledTolvek1s();
    ASSERT_EQ(windows.size(), 1u) << wine.log();
    wine.xdotool({"windowactivate", "--sync", windows.front(), "key", "alt+F4"});
    ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << wine.log();
    EXPECT_EQ(program->exitCode(), 0) << wine.log();
    EXPECT_TRUE(watch.waitFor("till/status", "offline", kFewTicks)) << wine.log();
    EXPECT_EQ(watch.payloads("till/status"), (std::vector<std::string>{"online", "offline"}));
}

// The start-up failure says which call refused, in the "Application Error" box and on
// standard error; answering the box ends the program with a failure and nothing is published.
TEST(WindowsBroker, MqttsIsRefusedAtStartNamingTheCall) {
    MosquittoBroker broker;
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const std::string address = "mqtts://127.0.0.1:" + std::to_string(broker.port()) + "/till";
    const auto program = wine.start({"--mqtt", address});
    const std::string says = "Cannot use the MQTT broker " + address + " (mosquitto_tls_set: ";
    ASSERT_TRUE(waitUntil([&] { return wine.log().find(says) != std::string::npos; }, kFewTicks))
        << wine.log();
    // Enter answers the box; each try waits up to a tick and a half for the end.
    bool boxShown = false;
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        const std::vector<std::string> boxes = wine.windowsTitled("Application Error");
        if (!boxes.empty()) {
            boxShown = true;
            wine.xdotool({"windowactivate", "--sync", boxes.back(), "key", "Return"});
        }
        ended = program->waitForExit(1500ms).has_value();
    }
    ASSERT_TRUE(ended) << wine.log();
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(program->exitCode(), 1) << wine.log();
    EXPECT_FALSE(std::filesystem::exists(wine.driveC().file("Peso.txt")));
}

}  // namespace
}  // namespace tolvek::e2e
