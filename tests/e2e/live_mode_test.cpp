// --live through the real program: frames are published as their line ends arrive, the newest
// one first and never an older one, however the bytes are split and whichever line end the
// scale uses; a frame whose line end has not come yet waits for it.

#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "scale-sim/frames.h"
#include "support/pty_pair.h"

namespace tolvek::e2e {
namespace {

// The real program with --live on COM1, a pseudo-terminal written by the test as the scale.
class LiveProgram {
  public:
    LiveProgram() { program.emplace(scaleLineLaunch(dir, pty, {"--live"})); }
    bool portHeld() const { return !deviceIsFree(pty.slavePath()); }
    std::string weight() const { return readBytes(dir.file("Peso.txt")); }
    std::string log() const { return readBytes(dir.file("program.log")); }
    // The program has taken every byte written and waits in its event loop again: the line's
    // input queue is empty and the program's main thread is blocked in poll.
    bool idleWithNothingUnread() {
        int unread = -1;
        if (::ioctl(pty.slave(), FIONREAD, &unread) != 0 || unread != 0) {
            return false;
        }
        std::ifstream syscall("/proc/" + std::to_string(program->pid()) + "/syscall");
        long number = -1;
        syscall >> number;
        return number == 7 /* poll */ || number == 271 /* ppoll */;
    }

    TempDir dir;
    test::PtyPair pty;
    std::optional<SpawnedProcess> program;
};

struct LineEndCase {
    const char* name;
    std::vector<std::string> writes;  // written one after the other
    std::string published;
};

// One program takes the rows in turn; each row's frame has its own weight.
TEST(LiveMode, FramesArePublishedWhateverTheirLineEndsAndHoweverTheyAreSplit) {
    const std::vector<LineEndCase> rows = {
        {"CR LF", {"\r\nE000101\r\n"}, "000101"},
        {"CR only", {"\rE000102\r"}, "000102"},
        {"LF only", {"\nE000103\n"}, "000103"},
        {"split over five writes", {"\r\nE0", "00", "10", "4\r", "\n"}, "000104"},
        {"two frames in one write: the newer", {"\r\nE000105\r\nE000106\r\n"}, "000106"},
        {"a frame and the next one's start", {"\r\nE000107\r\nE0001", "08\r\n"}, "000108"},
    };
    LiveProgram live;
    ASSERT_TRUE(waitUntil([&] { return live.portHeld(); }, kFewTicks)) << live.log();
    for (const LineEndCase& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& bytes : row.writes) {
            live.pty.write(bytes);
            ASSERT_TRUE(waitUntil([&] { return live.idleWithNothingUnread(); }, kFewTicks));
        }
        EXPECT_TRUE(waitUntil([&] { return live.weight() == row.published; }, kFewTicks))
            << live.weight();
    }
    EXPECT_TRUE(live.program->running()) << live.log();
}

TEST(LiveMode, APartialFrameWaitsForItsLineEnd) {
    LiveProgram live;
    ASSERT_TRUE(waitUntil([&] { return live.portHeld(); }, kFewTicks)) << live.log();
    live.pty.write("\r\nE000777\r\n");
    ASSERT_TRUE(waitUntil([&] { return live.weight() == "000777"; }, kFewTicks)) << live.log();

    live.pty.write("E0012");
    ASSERT_TRUE(waitUntil([&] { return live.idleWithNothingUnread(); }, kFewTicks));
    EXPECT_EQ(live.weight(), "000777");
    live.pty.write("50\r\n");
    EXPECT_TRUE(waitUntil([&] { return live.weight() == "001250"; }, kFewTicks)) << live.weight();
}

// A scale streaming without pause: frames of rising weights, cut into writes that split them.
// Every weight the file is seen to hold is at least the one seen before it, and once the
// stream stops the file holds the last frame sent.
TEST(LiveMode, AStreamingScaleIsFollowedToItsNewestFrame) {
    LiveProgram live;
    ASSERT_TRUE(waitUntil([&] { return live.portHeld(); }, kFewTicks)) << live.log();
    std::string stream = "\r\n";
    const long lastWeight = 3000;
    for (long weight = 1; weight <= lastWeight; ++weight) {
        stream += "E" + sim::weightText(weight) + "\r\n";
    }
    std::string seen;
    for (std::size_t at = 0; at < stream.size(); at += 50) {
        live.pty.write(stream.substr(at, 50));
        const std::string now = live.weight();
        if (now.size() == 6) {
            EXPECT_GE(now, seen) << "an older weight after a newer one";
            seen = now;
        }
    }
    EXPECT_FALSE(seen.empty()) << "nothing published while the scale streamed";
    EXPECT_TRUE(waitUntil([&] { return live.weight() == sim::weightText(lastWeight); }, 2s))
        << live.weight();
}

}  // namespace
}  // namespace tolvek::e2e
