// A first start in a folder with no configuration file.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "e2e/e2e_run.h"
#include "support/x_desktop.h"

namespace tolvek::e2e {
namespace {

const std::string kConfigurationMessage =
    "Configure o Arquivo ConfigPorta Localizado no C:\\Tolvek,Ex:mode:com1,4800,n,8,2";

// Offscreen nobody can answer the message, so every tick stacks another one; past ten open
// boxes the message goes to standard error, which shows its text. No cycle gets past the
// configuration stage, so no weight file appears; SIGTERM closes the boxes unanswered.
TEST(FirstStart, CreatesTheConfigurationAsCrLfAndShowsTheMessageUntilEnded) {
    TempDir dir;
    SpawnedProcess program(programLaunch(dir, {}));

    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "ConfigPorta.txt", "\r\n"); }, kFewTicks));
    ASSERT_TRUE(waitUntil(
        [&] {
            return readBytes(dir.file("program.log")).find(kConfigurationMessage) !=
                       std::string::npos ||
                   !program.running();
        },
        40s))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(program.running());
    EXPECT_NE(::access(dir.file("Peso.txt").c_str(), F_OK), 0);
    EXPECT_EQ(readBytes(dir.file("ConfigPorta.txt")), "\r\n");

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(FirstStart, AnsweringTheMessageEndsTheProgramWithExitZero) {
    TempDir dir;
    const test::XDesktop x(false);  // no window manager needed to answer with Enter
    LaunchPlan plan = programLaunch(dir, {});
    plan.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}};
    SpawnedProcess program(plan);
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "ConfigPorta.txt", "\r\n"); }, kFewTicks))
        << readBytes(dir.file("program.log"));

    // Enter answers the message that has the focus; until one shows, it meets a window that
    // ignores it. Each try waits up to a tick for the program to end.
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        x.run("xdotool", {"key", "Return"});
        ended = program.waitForExit(1500ms).has_value();
    }
    ASSERT_TRUE(ended) << readBytes(dir.file("program.log"));
    EXPECT_EQ(program.exitCode(), 0) << readBytes(dir.file("program.log"));
    EXPECT_NE(::access(dir.file("Peso.txt").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tolvek::e2e
