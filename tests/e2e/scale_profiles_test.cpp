// The real program reading each kind of scale the simulator plays: recorded replies over a
// pseudo-terminal and over TCP on the loopback, what reaches the line (nothing at all without a
// profile), and tare and zero posted to the HTTP service.

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "scale/scale_profile.h"
#include "support/http_client.h"
#include "support/recorded_replies.h"
#include "support/reply_runs.h"
#include "support/served_port.h"

namespace tolvek::e2e {
namespace {

bool isStreaming(const std::string& profile) {
    return findProfile(profile)->request.empty();
}

// The simulator playing `profile` with its recorded replies, on a pseudo-terminal or, with
// `overTcp`, listening on the loopback; the program reading it by the same profile, with a
// change log. A streaming scale is read in live mode, so that every frame is published.
struct ProfileRun {
    ProfileRun(const std::string& profile, bool overTcp, std::vector<std::string> simExtra = {},
               const std::vector<std::string>& programExtra = {})
        : rows(test::recordedRepliesOf(profile)) {
        std::vector<std::string> simArgs{
            "--scale",    profile,
            "--replies",  test::writeRepliesFile(dir.file("replies.txt"), rows),
            "--received", dir.file("received.bin")};
        if (isStreaming(profile)) {
            simArgs.insert(simArgs.end(), {"--rate", "4"});
        }
        if (overTcp) {
            simArgs.insert(simArgs.end(), {"--listen", "127.0.0.1:0"});
        }
        simArgs.insert(simArgs.end(), simExtra.begin(), simExtra.end());
        scale.emplace(simArgs);
        writeConfig(dir, "mode:com1,9600,n,8,1\r\n");
        LaunchPlan plan = programLaunch(dir, {"COM1=" + scale->device()});
        plan.args.insert(plan.args.end(), {"--scale", profile, "--log", dir.file("log.csv")});
        if (isStreaming(profile)) {
            plan.args.push_back("--live");
        }
        plan.args.insert(plan.args.end(), programExtra.begin(), programExtra.end());
        program.emplace(plan);
    }
    std::string programLog() const { return readBytes(dir.file("program.log")); }
    std::vector<std::string> logged() const {
        return ::access(dir.file("log.csv").c_str(), F_OK) == 0
                   ? test::loggedFields(readBytes(dir.file("log.csv")))
                   : std::vector<std::string>{};
    }
    // Whether the log holds the rows that save, in order, one after the other (a streaming
    // scale's first frame only ends a line: the rows may begin anywhere in the cycle).
    bool loggedEveryRow() {
        const bool held = waitUntil([&] { return test::holdsRows(logged(), rows); }, 60s);
        EXPECT_TRUE(held) << ::testing::PrintToString(logged()) << "\n" << programLog();
        return held;
    }
    std::string received() const { return readBytes(dir.file("received.bin")); }

    TempDir dir;
    std::vector<test::RecordedReply> rows;
    std::optional<Scale> scale;
    std::optional<SpawnedProcess> program;
};

class ScaleProfileRun : public ::testing::TestWithParam<std::string> {};

// Every profile's recorded replies (stable, in motion, over and under range, negative, too
// wide, garbled) reach the weight file as the table says, through the real program.
TEST_P(ScaleProfileRun, RecordedRepliesOverAPseudoTerminal) {
    ProfileRun run(GetParam(), false);
    EXPECT_TRUE(run.loggedEveryRow());
    const std::string request = findProfile(GetParam())->request;
    if (request.empty()) {
        EXPECT_EQ(run.received(), "");  // a streaming scale is never written to
    } else {
        EXPECT_EQ(run.received().substr(0, 2 * request.size()), request + request);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ScaleProfileRun,
                         ::testing::Values("stream-status", "ask-W", "ask-SI", "ask-Q", "ask-IP",
                                           "ask-W-CR", "ask-ESC-P", "stream-STX", "stream-ST"),
                         test::profileRowName);

// Over TCP, with each reply cut in two reads, the same; a scale that goes away is reported as
// the port is, and the program reconnects once it is back.
TEST(ScaleOverTcp, RepliesCutInTwoReadsThenReconnects) {
    ProfileRun run("ask-SI", true, {"--split-gap", "300"});
    EXPECT_TRUE(run.loggedEveryRow());

    const std::string address = run.scale->device();  // tcp://127.0.0.1:PORT
    run.scale->process().signal(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return !run.scale->process().running(); }, kFewTicks));
    EXPECT_TRUE(waitUntil(
        [&] {
            return run.programLog().find("Unable to open com port (Error: 111) [connect]") !=
                   std::string::npos;
        },
        kFewTicks))
        << run.programLog();

    const std::size_t linesBefore = run.logged().size();
    run.scale.emplace(std::vector<std::string>{"--scale", "ask-SI", "--listen",
                                               address.substr(std::string("tcp://").size())});
    EXPECT_TRUE(waitUntil([&] { return run.logged().size() > linesBefore; }, kFewTicks))
        << run.programLog();
}

// POST `target` to the program's service, with `headers`; the status answered.
int post(std::uint16_t port, const std::string& target, const std::string& headers = "") {
    test::HttpClient client(port);
    client.send("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                headers + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    return client.response().status;
}

// Tare and zero posted from this computer reach the line at once and are logged; a page of
// another site is refused and nothing is written; a profile without them answers 409.
TEST(ScaleCommands, PostedTareAndZeroReachTheLine) {
    ProfileRun run("ask-SI", false, {}, {"--serve", "0"});
    ASSERT_TRUE(waitUntil([&] { return test::servedPort(run.programLog()) != 0; }, kFewTicks));
    const std::uint16_t port = test::servedPort(run.programLog());
    ASSERT_TRUE(waitUntil([&] { return !run.logged().empty(); }, kFewTicks));
    const auto receivedHolds = [&](const std::string& bytes) {
        return waitUntil([&] { return run.received().find(bytes) != std::string::npos; },
                         kFewTicks);
    };
    EXPECT_EQ(post(port, "/tare", "Origin: http://evil.example\r\n"), 403);
    EXPECT_EQ(post(port, "/tare"), 202);
    EXPECT_TRUE(receivedHolds("T\r\n"));
    EXPECT_EQ(post(port, "/zero"), 202);
    EXPECT_TRUE(receivedHolds("Z\r\n"));
    const std::string received = run.received();
    EXPECT_EQ(std::count(received.begin(), received.end(), 'T'), 1);  // the refused one never went
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> fields = run.logged();
            return std::find(fields.begin(), fields.end(), "T,") != fields.end() &&
                   std::find(fields.begin(), fields.end(), "Z,") != fields.end();
        },
        kFewTicks));

    ProfileRun streaming("stream-ST", false, {}, {"--serve", "0"});
    ASSERT_TRUE(
        waitUntil([&] { return test::servedPort(streaming.programLog()) != 0; }, kFewTicks));
    EXPECT_EQ(post(test::servedPort(streaming.programLog()), "/tare"), 409);
}

// The number of times `text` holds `part`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// In live mode --ask-every asks at its own pace, not once a tick: while the ticks read the
// configuration file twice (inotify counts its closes), the scale is asked several times.
TEST(ScaleAskEvery, AsksAtItsOwnPaceBetweenTicks) {
    ProfileRun run("ask-SI", false, {}, {"--live", "--ask-every", "200"});
    EXPECT_TRUE(run.loggedEveryRow());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, run.dir.file("ConfigPorta.txt").c_str(), IN_CLOSE_NOWRITE),
              0);
    int ticks = 0;
    const auto countTicks = [&] {
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        while ((got = ::read(watch, events, sizeof events)) > 0) {
            ticks += static_cast<int>(got / static_cast<ssize_t>(sizeof(inotify_event)));
        }
        return ticks;
    };
    ASSERT_TRUE(waitUntil([&] { return countTicks() >= 1; }, kFewTicks));
    const std::size_t before = occurrences(run.received(), "SI\r\n");
    ASSERT_TRUE(waitUntil([&] { return countTicks() >= 3; }, kFewTicks));
    EXPECT_GE(occurrences(run.received(), "SI\r\n") - before, 4u);
    ::close(watch);
}

// Without a profile nothing is ever written to the line, whatever the options.
TEST(ScaleLine, DefaultWritesNothing) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--live", "--stable-only", "--dash-after", "3"}}) {
        TempDir dir;
        test::PtyPair pty;
        SpawnedProcess program(scaleLineLaunch(dir, pty, options));
        for (const std::string weight : {"001250", "001260", "001270"}) {
            EXPECT_TRUE(pty.writeUntil(
                "E" + weight + "\r\n", [&] { return fileHolds(dir, "Peso.txt", weight); }, 10))
                << weight;
        }
        EXPECT_EQ(pty.writtenByProgram(), "") << "the program wrote to the line";
    }
}

}  // namespace
}  // namespace tolvek::e2e
