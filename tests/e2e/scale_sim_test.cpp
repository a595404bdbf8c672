// The simulator on its own: the device it prints, the link, readers that come and go, and
// a clean stop.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "e2e/e2e_run.h"

namespace tolvek::e2e {
namespace {

// Reads what the device delivers until `enough` bytes have come or the deadline passes.
std::string readFor(int fd, std::size_t enough) {
    std::string bytes;
    waitUntil([&] {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes.size() >= enough;
    });
    return bytes;
}

TEST(ScaleSim, LinkedDeviceServesReadersThatComeAndGoAndStopsCleanly) {
    TempDir dir;
    const std::string link = dir.file("scale");
    writeBytes(dir.file("frames.txt"), "E000001\n\\x02O000002\r\n");
    Scale scale({"--frames", dir.file("frames.txt"), "--rate", "50", "--link", link});
    EXPECT_EQ(std::filesystem::read_symlink(link), scale.device());

    // A reader that opens and closes the line again and again gets whole frames each time.
    // While nobody listens, frames are lost as on a real line: a reader that comes back
    // finds no backlog waiting.
    for (int round = 0; round < 3; ++round) {
        const int fd = ::open(link.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "round " << round;
        char backlog[4096];
        EXPECT_LT(::read(fd, backlog, sizeof backlog), 40) << "round " << round;
        const std::string bytes = readFor(fd, 80);
        ::close(fd);
        EXPECT_NE(bytes.find("E000001\r\n\x02O000002\r\n"), std::string::npos) << "round " << round;
        // Nobody listens for a while (15 frames at this rate): the interval under test,
        // not a wait for something to happen.
        std::this_thread::sleep_for(300ms);
    }

    scale.process().signal(SIGTERM);
    const auto status = scale.process().waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(scale.process().exitCode(), 0);
    struct stat gone {};
    EXPECT_NE(::lstat(link.c_str(), &gone), 0) << "the link outlived the simulator";
}

TEST(ScaleSim, SendsOnAGivenDevice) {
    TempDir dir;
    // Two linked lines: what is written to one end is read at the other.
    SpawnedProcess pair(LaunchPlan{"socat",
                                   {"pty,raw,echo=0,link=" + dir.file("scale-end"),
                                    "pty,raw,echo=0,link=" + dir.file("program-end")},
                                   {},
                                   false,
                                   {}});
    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(dir.file("scale-end")) &&
               std::filesystem::exists(dir.file("program-end"));
    }));
    const int fd =
        ::open(dir.file("program-end").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Scale scale({"--device", dir.file("scale-end"), "--weight", "000042", "--rate", "50",
                 "--frame-end", "lf"});
    EXPECT_EQ(scale.device(), dir.file("scale-end"));
    const std::string bytes = readFor(fd, 24);
    ::close(fd);
    EXPECT_NE(bytes.find("E000042\nE000042\n"), std::string::npos);
}

TEST(ScaleSim, EndsWithExitZeroAfterItsDurationOrOnSigint) {
    Scale timed({"--duration", "0.3"});
    ASSERT_TRUE(timed.process().waitForExit());
    EXPECT_EQ(timed.process().exitCode(), 0);

    Scale interrupted({"--scenario", "statuses"});
    interrupted.process().signal(SIGINT);
    ASSERT_TRUE(interrupted.process().waitForExit());
    EXPECT_EQ(interrupted.process().exitCode(), 0);
}

TEST(ScaleSim, SilentScaleHoldsTheLineAndSendsNothing) {
    Scale silent({"--silent", "--duration", "1"});
    const int fd = ::open(silent.device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string heard;
    ASSERT_TRUE(waitUntil([&] {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            heard.append(buffer, static_cast<std::size_t>(n));
        }
        return !silent.process().running();
    }));
    ::close(fd);
    EXPECT_EQ(heard, "");
    EXPECT_EQ(silent.process().exitCode(), 0);
}

TEST(ScaleSim, RefusesAPathThatIsNotALinkAndABadCommandLine) {
    TempDir dir;
    writeBytes(dir.file("precious"), "keep me");
    SpawnedProcess linkOverFile(
        LaunchPlan{SCALE_SIM_BINARY, {"--link", dir.file("precious")}, {}, false, {}});
    ASSERT_TRUE(linkOverFile.waitForExit());
    EXPECT_EQ(linkOverFile.exitCode(), 1);
    EXPECT_EQ(readBytes(dir.file("precious")), "keep me");

    SpawnedProcess badOption(LaunchPlan{SCALE_SIM_BINARY, {"--rate", "never"}, {}, false, {}});
    ASSERT_TRUE(badOption.waitForExit());
    EXPECT_EQ(badOption.exitCode(), 2);
}

}  // namespace
}  // namespace tolvek::e2e
