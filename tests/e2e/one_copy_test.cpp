// One copy of the program per folder: a later start for the same folder hands over to the
// running copy and ends, a start for another folder runs beside it, and a killed copy leaves
// its folder free.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/pty_pair.h"
#include "support/x_desktop.h"

namespace tolvek::e2e {
namespace {

// A folder with its configuration and the scale's line behind COM1.
struct Site {
    Site() { writeConfig(dir, "mode:com1,4800,n,8,1\r\n"); }
    LaunchPlan launch() const { return programLaunch(dir, {"COM1=" + scale.slavePath()}); }
    // Sends a weight and waits for the program to publish it.
    bool publishes(const std::string& weight) const {
        scale.write("E" + weight + "\r\n");
        return waitUntil([&] { return fileHolds(dir, "Peso.txt", weight); }, kFewTicks);
    }
    std::string log() const { return readBytes(dir.file("program.log")); }

    TempDir dir;
    test::PtyPair scale;
};

class OneCopy : public ::testing::Test {
  protected:
    // A later start for `site`'s folder, its output in a folder of its own; it must end by
    // itself. Gives what it wrote.
    std::string startAgainFor(const Site& site, int& exitCode) {
        LaunchPlan plan = site.launch();
        plan.outputPath = logs.file("again" + std::to_string(++starts) + ".log");
        SpawnedProcess again(plan);
        again.waitForExit(kFewTicks);
        exitCode = again.exitCode();
        return readBytes(plan.outputPath);
    }

    TempDir logs;
    int starts = 0;
};

TEST_F(OneCopy, ALaterStartForTheSameFolderEndsAndAnotherFolderRunsBeside) {
    Site first;
    SpawnedProcess running(first.launch());
    ASSERT_TRUE(waitUntil([&] { return fileHolds(first.dir, "Peso.txt", "\r\n"); }, kFewTicks))
        << first.log();
    const std::vector<std::string> files = first.dir.names();

    int exitCode = -1;
    const std::string said = startAgainFor(first, exitCode);
    EXPECT_EQ(exitCode, 0) << said;
    EXPECT_EQ(said.find("already runs"), std::string::npos) << "the running copy answered";
    EXPECT_EQ(first.dir.names(), files);
    EXPECT_TRUE(first.publishes("001250")) << first.log();

    Site second;
    SpawnedProcess beside(second.launch());
    EXPECT_TRUE(second.publishes("000777")) << second.log();
    EXPECT_TRUE(first.publishes("001251")) << first.log();
    EXPECT_TRUE(running.running());
    for (SpawnedProcess* program : {&running, &beside}) {
        program->signal(SIGTERM);
        EXPECT_TRUE(program->waitForExit());
    }
}

// The lock dies with the process, and the socket name it leaves behind is taken over: a start
// after that serves later starts again.
TEST_F(OneCopy, AKilledCopyLeavesItsFolderFree) {
    Site site;
    {
        SpawnedProcess killed(site.launch());
        ASSERT_TRUE(site.publishes("000111")) << site.log();
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.waitForExit());
    }
    SpawnedProcess next(site.launch());
    EXPECT_TRUE(site.publishes("000222")) << site.log();

    int exitCode = -1;
    const std::string said = startAgainFor(site, exitCode);
    EXPECT_EQ(exitCode, 0) << said;
    EXPECT_EQ(said.find("already runs"), std::string::npos) << said;
    EXPECT_TRUE(next.running());
    next.signal(SIGTERM);
    EXPECT_TRUE(next.waitForExit());
    EXPECT_EQ(next.exitCode(), 0);
}

// A copy that holds the folder but answers nobody (here the test itself holds the lock): the
// start says why it ends, and ends with 0 all the same, touching nothing.
TEST_F(OneCopy, AStartThatCannotReachTheRunningCopySaysSoAndEndsWithZero) {
    Site site;
    const int folder = ::open(site.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
    const std::vector<std::string> files = site.dir.names();

    int exitCode = -1;
    const std::string said = startAgainFor(site, exitCode);
    ::close(folder);
    EXPECT_EQ(exitCode, 0) << said;
    EXPECT_NE(said.find("tolvek1s: another Tolvek1s already runs for the folder '" +
                        site.dir.path().string() + "'"),
              std::string::npos)
        << said;
    EXPECT_EQ(site.dir.names(), files);
}

// On a real desktop (Xvfb with openbox) the running copy's window, minimised, comes back and
// becomes the active window when a later start for its folder hands over.
TEST_F(OneCopy, ALaterStartBringsTheMinimisedWindowBack) {
    const test::XDesktop x;
    Site site;
    const auto onDesktop = [&](LaunchPlan plan) {
        plan.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}};
        return plan;
    };
    LaunchPlan minimised = onDesktop(site.launch());
    minimised.args.push_back("--minimized");
    SpawnedProcess running(minimised);

    std::string window;
    const auto state = [&] { return x.run("xprop", {"-id", window, "WM_STATE"}); };
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const std::string& id : x.windowsTitled("Tolvek1s", true)) {
                if (x.run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).find("NORMAL") !=
                    std::string::npos) {
                    window = id;
                }
            }
            return !window.empty() && state().find("Iconic") != std::string::npos;
        },
        kFewTicks))
        << site.log();

    LaunchPlan again = onDesktop(site.launch());
    again.outputPath = logs.file("again.log");
    SpawnedProcess later(again);
    ASSERT_TRUE(later.waitForExit(kFewTicks));
    EXPECT_EQ(later.exitCode(), 0) << readBytes(again.outputPath);

    EXPECT_TRUE(waitUntil([&] { return state().find("Normal") != std::string::npos; })) << state();
    const auto active = [&] {
        const std::string root = x.run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        return std::stoul(root.substr(root.rfind(' ') + 1), nullptr, 16) == std::stoul(window);
    };
    EXPECT_TRUE(waitUntil(active)) << x.run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    EXPECT_TRUE(running.running());
    running.signal(SIGTERM);
    EXPECT_TRUE(running.waitForExit());
}

}  // namespace
}  // namespace tolvek::e2e
