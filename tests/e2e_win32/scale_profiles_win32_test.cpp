// The Windows program under Wine reading scales the simulator plays: recorded replies on COM1
// (a pseudo-terminal linked by socat to the simulator's line) and over TCP on the loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e_win32/wine_session.h"
#include "scale/scale_profile.h"
#include "support/recorded_replies.h"
#include "support/reply_runs.h"

namespace tolvek::e2e {
namespace {

// Two linked lines made by socat: what is written to one end is read at the other.
struct LinkedLines {
    LinkedLines()
        : socat(LaunchPlan{"socat",
                           {"pty,raw,echo=0,link=" + dir.file("scale-end"),
                            "pty,raw,echo=0,link=" + dir.file("program-end")},
                           {},
                           false,
                           {}}) {
        if (!waitUntil([&] {
                return std::filesystem::exists(dir.file("scale-end")) &&
                       std::filesystem::exists(dir.file("program-end"));
            })) {
            throw std::runtime_error("socat made no linked lines");
        }
    }
    TempDir dir;
    SpawnedProcess socat;
};

// The simulator playing `profile`'s recorded replies on `line` (its device, or "--listen" for
// TCP on the loopback); it prints the device the program opens.
SpawnedProcess startScale(const std::string& profile, const TempDir& dir,
                          const std::vector<std::string>& line) {
    std::vector<std::string> args{
        "--scale",
        profile,
        "--replies",
        test::writeRepliesFile(dir.file("replies.txt"), test::recordedRepliesOf(profile)),
        "--received",
        dir.file("received.bin")};
    if (findProfile(profile)->request.empty()) {
        args.insert(args.end(), {"--rate", "4"});
    }
    args.insert(args.end(), line.begin(), line.end());
    return SpawnedProcess(LaunchPlan{SCALE_SIM_BINARY, args, {}, true, {}});
}

// Waits until C:\log.csv holds every row of `profile` that saves, in order.
void expectEveryRowLogged(const WineSession& wine, const std::string& profile) {
    const std::string log = wine.driveC().file("log.csv");
    const auto logged = [&] {
        return std::filesystem::exists(log) ? test::loggedFields(readBytes(log))
                                            : std::vector<std::string>{};
    };
    EXPECT_TRUE(
        waitUntil([&] { return test::holdsRows(logged(), test::recordedRepliesOf(profile)); }, 90s))
        << ::testing::PrintToString(logged()) << "\n"
        << wine.log();
}

std::vector<std::string> programArgs(const std::string& profile) {
    std::vector<std::string> args{"--scale", profile, "--log", "C:\\log.csv"};
    if (findProfile(profile)->request.empty()) {
        args.push_back("--live");
    }
    return args;
}

class WindowsScaleProfile : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowsScaleProfile, RecordedRepliesOnCom1) {
    LinkedLines lines;
    SpawnedProcess scale =
        startScale(GetParam(), lines.dir, {"--device", lines.dir.file("scale-end")});
    WineSession wine(lines.dir.file("program-end"));
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,9600,n,8,1\r\n");
    const auto program = wine.start(programArgs(GetParam()));
    expectEveryRowLogged(wine, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Profiles, WindowsScaleProfile,
                         ::testing::Values("ask-SI", "ask-W-CR", "stream-STX"),
                         test::profileRowName);

// A scale on the network: COM1 mapped to tcp://127.0.0.1:PORT of the simulator, each reply cut
// in two reads.
TEST(WindowsScaleOverTcp, RecordedRepliesCutInTwoReads) {
    TempDir dir;
    SpawnedProcess scale =
        startScale("ask-Q", dir, {"--listen", "127.0.0.1:0", "--split-gap", "300"});
    const std::optional<std::string> address = scale.readLine();
    ASSERT_TRUE(address && address->starts_with("tcp://"));
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,9600,n,8,1\r\n");
    std::vector<std::string> args = programArgs("ask-Q");
    args.insert(args.end(), {"--port", "COM1=" + *address});
    const auto program = wine.start(args);
    expectEveryRowLogged(wine, "ask-Q");
}

// Without a profile the program writes nothing to COM1.
TEST(WindowsScaleLine, DefaultWritesNothing) {
    WineSession wine;
    wine.com1().makeRaw();
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const auto program = wine.start();
    for (const std::string weight : {"001250", "001260"}) {
        EXPECT_TRUE(wine.com1().writeUntil(
            "E" + weight + "\r\n",
            [&] { return readBytes(wine.driveC().file("Peso.txt")) == weight; }, 20))
            << weight << "\n"
            << wine.log();
    }
    EXPECT_EQ(wine.com1().writtenByProgram(), "") << "the program wrote to COM1";
}

}  // namespace
}  // namespace tolvek::e2e
