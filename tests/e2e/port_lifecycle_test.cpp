// The port over the program's life: a new configuration, a device that vanishes and comes
// back, and the end of the program from outside.

#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/e2e_run.h"

namespace tolvek::e2e {
namespace {

// The configuration is read anew on every tick and only its last line counts: a line added
// while the program runs moves it to the other port.
TEST(PortLifecycle, AConfigurationChangedWhileRunningIsFollowed) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    Scale first({"--weight", "000111", "--rate", "10"});
    Scale second({"--weight", "000222", "--rate", "10"});
    SpawnedProcess program(
        programLaunch(dir, {"COM1=" + first.device(), "com2=" + second.device()}));
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000111"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_FALSE(deviceIsFree(first.device()));  // held while in use

    writeConfig(dir, "mode:com1,4800,n,8,2\r\nmode:com2,9600,n,8,1\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000222"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(waitUntil([&] { return deviceIsFree(first.device()); }, kFewTicks));
    EXPECT_TRUE(program.running());
}

// An unplugged adapter: the simulator is killed, its device disappears, and a new one comes
// up under the same stable name. The program carries on with the new device.
TEST(PortLifecycle, ADeviceThatVanishesIsUsedAgainWhenItComesBack) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    const std::string link = dir.file("scale");
    auto before = std::make_unique<Scale>(
        std::vector<std::string>{"--weight", "000111", "--rate", "10", "--link", link});
    SpawnedProcess program(programLaunch(dir, {"COM1=" + link}));
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000111"); }, kFewTicks))
        << readBytes(dir.file("program.log"));

    before->process().signal(SIGKILL);
    ASSERT_TRUE(before->process().waitForExit());
    before.reset();

    Scale after({"--weight", "000222", "--rate", "10", "--link", link});
    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "000222"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(program.running());
}

// SIGTERM and SIGINT end the program as closing its window does: exit code 0, and the port
// closed, so that the device can be taken exclusively again.
class EndedFromOutside : public ::testing::TestWithParam<int> {};

TEST_P(EndedFromOutside, ExitsWithZeroAndReleasesThePort) {
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    Scale scale({"--rate", "10"});
    SpawnedProcess program(programLaunch(dir, {"COM1=" + scale.device()}));
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "001250"); }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_FALSE(deviceIsFree(scale.device()));

    program.signal(GetParam());
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0) << readBytes(dir.file("program.log"));
    EXPECT_TRUE(deviceIsFree(scale.device()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedFromOutside, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

}  // namespace
}  // namespace tolvek::e2e
