// --mqtt through the real program and Debian's mosquitto on loopback: each save reaches a
// subscriber as JSON and stays retained, the program's presence on PREFIX/status when it is
// killed or ended, a broker that goes away and comes back while the ticks go on saving, a
// refused login, the settings file's [publish] route, the command topic, and twenty scales
// publishing to one broker.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/http_client.h"
#include "support/mosquitto_broker.h"
#include "support/pty_pair.h"
#include "support/served_checks.h"
#include "support/served_port.h"

namespace tolvek::e2e {
namespace {

using test::jsonField;
using test::MosquittoBroker;
using test::TopicWatch;

// A reconnection waits at most 30 s after the broker is back; the machine may be busy.
constexpr auto kReconnect = 45s;

// The program on COM1, a pseudo-terminal the test writes as the scale, in a folder of its own.
class BrokerProgram {
  public:
    BrokerProgram() = default;
    explicit BrokerProgram(const std::vector<std::string>& options) { start(options); }

    void start(const std::vector<std::string>& options) {
        process.emplace(scaleLineLaunch(dir, pty, options));
    }
    std::string weight() const { return readBytes(dir.file("Peso.txt")); }
    std::string log() const { return readBytes(dir.file("program.log")); }
    // Sends a frame and waits until the weight file holds `expected`.
    bool publishes(const std::string& frame, const std::string& expected,
                   std::chrono::milliseconds deadline = kFewTicks) {
        pty.write(frame);
        return waitUntil([&] { return weight() == expected; }, deadline);
    }
    bool says(const std::string& part, std::chrono::milliseconds deadline = kFewTicks) const {
        return waitUntil([&] { return log().find(part) != std::string::npos; }, deadline);
    }

    TempDir dir;
    test::PtyPair pty;
    std::optional<SpawnedProcess> process;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The lines of `log` that hold `part`.
std::vector<std::string> linesHolding(const std::string& log, const std::string& part) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
        at = end + 1;
    }
    return found;
}

// The newest payload on `topic`, or "".
std::string newest(const TopicWatch& watch, const std::string& topic) {
    const std::vector<std::string> got = watch.payloads(topic);
    return got.empty() ? "" : got.back();
}

// Each status that saves reaches PREFIX/weight as one JSON document holding what Peso.txt and
// GET /weight hold; a subscriber that comes later finds the last weight and "online" retained.
TEST(Broker, EachSaveReachesASubscriberAsJsonAndALateOneFindsTheLastRetained) {
    MosquittoBroker broker;
    TopicWatch watch(broker.port(), "scale/#");
    BrokerProgram scale({"--mqtt", broker.address("scale"), "--serve", "0"});
    ASSERT_TRUE(watch.waitFor("scale/status", "online", kFewTicks)) << scale.log();
    const std::string where = "mqtt://127.0.0.1:" + std::to_string(broker.port()) + "/scale";
    EXPECT_TRUE(
        std::regex_search(scale.log(), std::regex("tolvek1s: publishing to " + where +
                                                  " as tolvek1s-[A-Za-z0-9-]+-[0-9a-f]{16}\n")))
        << scale.log();
    EXPECT_TRUE(scale.says("tolvek1s: connected to the broker " + where + "\n")) << scale.log();
    ASSERT_TRUE(waitUntil([&] { return test::servedPort(scale.log()) != 0; }, kFewTicks));
    const std::uint16_t served = test::servedPort(scale.log());

    int sequence = 0;
    for (const test::SavingFrame& row : test::savingFrames()) {
        SCOPED_TRACE(row.frame);
        ASSERT_TRUE(scale.publishes(row.frame, row.file)) << scale.log();
        ++sequence;
        ASSERT_TRUE(waitUntil(
            [&] {
                return jsonField(newest(watch, "scale/weight"), "sequence") ==
                       std::to_string(sequence);
            },
            kFewTicks))
            << newest(watch, "scale/weight");
        const std::string json = newest(watch, "scale/weight");
        EXPECT_EQ(jsonField(json, "published"), "true");
        EXPECT_EQ(jsonField(json, "status"), test::jsonFieldText(std::string(1, row.status)));
        EXPECT_EQ(jsonField(json, "text"), test::jsonFieldText(scale.weight()));
        EXPECT_EQ(jsonField(json, "isWeight"), row.isWeight);
        EXPECT_EQ(jsonField(json, "port"), "\"com1\"");
        EXPECT_EQ(jsonField(json, "portOpen"), "true");
        EXPECT_EQ(jsonField(json, "broker"), "\"connected\"");
        EXPECT_EQ(jsonField(json, "brokerDropped"), "0");
        EXPECT_EQ(jsonField(json, "version"), test::jsonFieldText(TOLVEK_VERSION_TEXT));
        // The same publication as the HTTP service's: its number, time and broker state.
        const std::string servedJson = test::httpGet(served, "/weight").body;
        for (const char* field : {"sequence", "status", "text", "time", "broker"}) {
            EXPECT_EQ(jsonField(json, field), jsonField(servedJson, field)) << field;
        }
    }
    // One message per save, in order.
    std::vector<std::string> sequences;
    for (const std::string& json : watch.payloads("scale/weight")) {
        sequences.push_back(jsonField(json, "sequence"));
    }
    EXPECT_EQ(sequences, (std::vector<std::string>{"1", "2", "3", "4", "5"}));

    TopicWatch late(broker.port(), "scale/#");
    ASSERT_TRUE(late.waitFor("scale/weight", "\"sequence\":5", kFewTicks));
    ASSERT_TRUE(late.waitFor("scale/status", "online", kFewTicks));
    for (const test::BrokerMessage& message : late.messages()) {
        EXPECT_TRUE(message.retained) << message.topic;
    }
    EXPECT_EQ(late.payloads("scale/weight").size(), 1u);
    EXPECT_EQ(jsonField(late.payloads("scale/weight").front(), "text"), "\"001500\"");
    EXPECT_TRUE(scale.process->running()) << scale.log();
}

// Killed outright, the program leaves "offline" to the broker's will; ended by SIGTERM, it says
// "offline" itself and exits with 0. Either way a later subscriber finds "offline" retained.
TEST(Broker, AnEndOfEitherKindLeavesOfflineRetained) {
    const struct {
        const char* name;
        int signal;
        bool endsCleanly;
    } rows[] = {
        {"kill -9: the broker publishes the will", SIGKILL, false},
        {"SIGTERM: the program publishes offline", SIGTERM, true},
    };
    MosquittoBroker broker;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TopicWatch watch(broker.port(), "end/#");
        BrokerProgram scale({"--mqtt", broker.address("end")});
        ASSERT_TRUE(watch.waitFor("end/status", "online", kFewTicks)) << scale.log();
        // Running: a tick has saved (end requests are taken once the window is up).
        ASSERT_TRUE(scale.publishes("E001250\r\n", "001250")) << scale.log();
        ASSERT_TRUE(watch.waitFor("end/weight", "\"text\":\"001250\"", kFewTicks));
        watch.clear();

        scale.process->signal(row.signal);
        ASSERT_TRUE(scale.process->waitForExit(kFewTicks)) << scale.log();
        if (row.endsCleanly) {
            EXPECT_EQ(scale.process->exitCode(), 0) << scale.log();
        }
        EXPECT_TRUE(watch.waitFor("end/status", "offline", kFewTicks)) << scale.log();
        EXPECT_EQ(watch.payloads("end/status"), std::vector<std::string>{"offline"});

        TopicWatch late(broker.port(), "end/status");
        ASSERT_TRUE(late.waitFor("end/status", "offline", kFewTicks));
        EXPECT_TRUE(late.messages().front().retained);
    }
}

// The broker goes away for ten seconds: every frame sent meanwhile is saved in Peso.txt within a
// few ticks, the cause is said once, and once the broker is back on its port a new subscriber
// gets "online" and the current weight, with the superseded publications counted.
TEST(Broker, AnOutageNeverHoldsTheTicksAndTheReconnectionGivesTheCurrentWeight) {
    MosquittoBroker broker;
    BrokerProgram scale({"--mqtt", broker.address("out")});
    {
        TopicWatch watch(broker.port(), "out/#");
        ASSERT_TRUE(watch.waitFor("out/status", "online", kFewTicks)) << scale.log();
        ASSERT_TRUE(scale.publishes("E001000\r\n", "001000")) << scale.log();
        ASSERT_TRUE(watch.waitFor("out/weight", "\"text\":\"001000\"", kFewTicks));
    }

    broker.stop();
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(scale.says("cannot be reached (")) << scale.log();
    std::string last;
    int saved = 0;
    for (int weight = 2000; std::chrono::steady_clock::now() - stopped < 10s; weight += 10) {
        last = "00" + std::to_string(weight);
        // A tick is a second: a save later than five means the tick was held.
        ASSERT_TRUE(scale.publishes("E" + last + "\r\n", last, 5s)) << scale.log();
        ++saved;
    }
    EXPECT_GE(saved, 3);
    const std::vector<std::string> causes = linesHolding(scale.log(), "cannot be reached (");
    ASSERT_FALSE(causes.empty()) << scale.log();
    for (const std::string& cause : causes) {
        EXPECT_EQ(occurrences(scale.log(), cause), 1u) << cause;
        EXPECT_NE(cause.find("trying again within 30 s"), std::string::npos) << cause;
    }

    broker.start();
    TopicWatch watch(broker.port(), "out/#");
    ASSERT_TRUE(watch.waitFor("out/status", "online", kReconnect)) << scale.log();
    ASSERT_TRUE(watch.waitFor("out/weight", "\"text\":\"" + last + "\"", kFewTicks)) << scale.log();
    const std::string json = newest(watch, "out/weight");
    EXPECT_EQ(jsonField(json, "text"), test::jsonFieldText(last));
    EXPECT_NE(jsonField(json, "brokerDropped"), "0") << json;
    EXPECT_EQ(occurrences(scale.log(), "tolvek1s: connected to the broker "), 2u) << scale.log();
    EXPECT_TRUE(scale.process->running()) << scale.log();
}

// A wrong password: the program goes on saving, says "refused" once however often it tries, and
// GET /weight shows the state. Started again with the right one, it connects. Neither password
// ever shows on standard error.
TEST(Broker, ARefusedLoginIsShownAndToldOnceAndTheRightPasswordConnects) {
    MosquittoBroker broker({"scale", "right-secret-6c1f"});
    TempDir secrets;
    writeBytes(secrets.file("wrong"), "wrong-secret-93ab\n");
    writeBytes(secrets.file("right"), "right-secret-6c1f\r\n");
    const std::string address =
        "mqtt://scale@127.0.0.1:" + std::to_string(broker.port()) + "/locked";

    BrokerProgram scale(
        {"--mqtt", address, "--mqtt-password-file", secrets.file("wrong"), "--serve", "0"});
    ASSERT_TRUE(waitUntil([&] { return test::servedPort(scale.log()) != 0; }, kFewTicks))
        << scale.log();
    const std::uint16_t served = test::servedPort(scale.log());
    EXPECT_TRUE(scale.publishes("E001250\r\n", "001250")) << scale.log();
    EXPECT_TRUE(waitUntil(
        [&] { return jsonField(test::httpGet(served, "/weight").body, "broker") == "\"refused\""; },
        kFewTicks))
        << test::httpGet(served, "/weight").body;
    // Three refused tries (1 s, then 2 s after the first): told once all the same.
    EXPECT_TRUE(waitUntil(
        [&] {
            return occurrences(readBytes(broker.logPath()), "disconnected, not authorised") >= 3;
        },
        kReconnect))
        << readBytes(broker.logPath());
    EXPECT_TRUE(scale.publishes("E001260\r\n", "001260")) << scale.log();
    EXPECT_EQ(occurrences(scale.log(), "refused the connection"), 1u) << scale.log();
    EXPECT_NE(scale.log().find("tolvek1s: the broker mqtt://scale@127.0.0.1:"), std::string::npos)
        << scale.log();
    EXPECT_EQ(scale.log().find("connected to the broker"), std::string::npos) << scale.log();
    EXPECT_TRUE(scale.process->running()) << scale.log();
    scale.process->signal(SIGTERM);
    ASSERT_TRUE(scale.process->waitForExit(kFewTicks)) << scale.log();
    const std::string refusedLog = scale.log();
    // The next run's log starts empty, so that its served port is the one read.
    std::filesystem::remove(scale.dir.file("program.log"));

    scale.start({"--mqtt", address, "--mqtt-password-file", secrets.file("right"), "--serve", "0"});
    EXPECT_TRUE(scale.says("connected to the broker")) << scale.log();
    ASSERT_TRUE(waitUntil([&] { return test::servedPort(scale.log()) != 0; }, kFewTicks));
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string json = test::httpGet(test::servedPort(scale.log()), "/weight").body;
            return jsonField(json, "broker") == "\"connected\"";
        },
        kFewTicks));
    for (const std::string& log : {refusedLog, scale.log()}) {
        for (const char* password : {"wrong-secret", "right-secret"}) {
            EXPECT_EQ(log.find(password), std::string::npos) << log;
        }
    }
}

// mqtt in the settings file's [publish] section publishes with no --mqtt on the command line.
TEST(Broker, TheSettingsFilesPublishSectionPublishes) {
    MosquittoBroker broker;
    TopicWatch watch(broker.port(), "ini/#");
    BrokerProgram scale;
    writeBytes(scale.dir.file("Tolvek1s.ini"),
               "[publish]\r\nmqtt = " + broker.address("ini") + "\r\n");
    scale.start({});
    ASSERT_TRUE(watch.waitFor("ini/status", "online", kFewTicks)) << scale.log();
    EXPECT_NE(scale.log().find("tolvek1s: publishing to " + broker.address("ini") + " as "),
              std::string::npos)
        << scale.log();
    ASSERT_TRUE(scale.publishes("E001250\r\n", "001250")) << scale.log();
    EXPECT_TRUE(watch.waitFor("ini/weight", "\"text\":\"001250\"", kFewTicks)) << scale.log();
}

// With --mqtt-commands, tare and zero published on PREFIX/command reach the scale's line as the
// profile's bytes; without it nothing is written, though the ticks go on publishing after it.
TEST(Broker, TheCommandTopicWritesTheProfilesBytesOnlyWhenAskedTo) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string written;
    } rows[] = {
        {"with --mqtt-commands", {"--mqtt-commands"}, "TZ"},
        {"without --mqtt-commands", {}, ""},
    };
    MosquittoBroker broker;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TopicWatch watch(broker.port(), "cmd/#");
        std::vector<std::string> options{"--scale", "stream-STX", "--mqtt", broker.address("cmd")};
        options.insert(options.end(), row.options.begin(), row.options.end());
        BrokerProgram scale(options);
        // "online" follows the program's subscription to the command topic.
        ASSERT_TRUE(watch.waitFor("cmd/status", "online", kFewTicks)) << scale.log();
        ASSERT_TRUE(waitUntil([&] { return !deviceIsFree(scale.pty.slavePath()); }, kFewTicks));

        watch.publish("cmd/command", "tare");
        watch.publish("cmd/command", "zero");
        std::string written;
        // STX, three status bytes (stable), the weight, the tare, CR.
        const std::string frame = "\x02   001250000000\r";
        EXPECT_TRUE(scale.pty.writeUntil(
            frame, [&] { return watch.waitFor("cmd/weight", "\"text\":\"001250\"", 0ms); }, 10))
            << scale.log();
        waitUntil(
            [&] {
                written += scale.pty.writtenByProgram();
                return written.size() >= row.written.size();
            },
            kFewTicks);
        written += scale.pty.writtenByProgram();
        EXPECT_EQ(written, row.written) << scale.log();
        watch.clear();
    }
}

// Twenty scales, one folder and one line each, publish to one broker under shop/1 .. shop/20:
// one subscriber to shop/# sees each one's weight and "online", then each one's "offline".
TEST(Broker, TwentyScalesPublishToOneBrokerAndEachIsSeenComingAndGoing) {
    constexpr int kScales = 20;
    MosquittoBroker broker;
    TopicWatch watch(broker.port(), "shop/#");
    std::vector<std::unique_ptr<BrokerProgram>> scales;
    for (int n = 1; n <= kScales; ++n) {
        scales.push_back(std::make_unique<BrokerProgram>(
            std::vector<std::string>{"--mqtt", broker.address("shop/" + std::to_string(n))}));
    }
    const auto topic = [](int n, const char* leaf) {
        return "shop/" + std::to_string(n) + "/" + leaf;
    };
    const auto weightOf = [](int n) { return "00" + std::to_string(1000 + n); };
    for (int n = 1; n <= kScales; ++n) {
        BrokerProgram& scale = *scales[n - 1];
        ASSERT_TRUE(watch.waitFor(topic(n, "status"), "online", 60s)) << n << ": " << scale.log();
        ASSERT_TRUE(waitUntil([&] { return !deviceIsFree(scale.pty.slavePath()); }, 60s)) << n;
        scale.pty.write("E" + weightOf(n) + "\r\n");
    }
    for (int n = 1; n <= kScales; ++n) {
        EXPECT_TRUE(watch.waitFor(topic(n, "weight"), "\"text\":\"" + weightOf(n) + "\"", 60s))
            << n << ": " << scales[n - 1]->log();
        EXPECT_EQ(scales[n - 1]->weight(), weightOf(n)) << n;
    }

    for (const auto& scale : scales) {
        scale->process->signal(SIGTERM);
    }
    for (int n = 1; n <= kScales; ++n) {
        ASSERT_TRUE(scales[n - 1]->process->waitForExit(30s)) << n;
        EXPECT_EQ(scales[n - 1]->process->exitCode(), 0) << n << ": " << scales[n - 1]->log();
        EXPECT_TRUE(watch.waitFor(topic(n, "status"), "offline", 30s)) << n;
    }
}

}  // namespace
}  // namespace tolvek::e2e
