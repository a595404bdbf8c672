// The settings file through the real program: a device and a rate the configuration file's
// columns cannot hold reach the line, its options apply at start under the command line, and
// a malformed line is named once on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_run.h"
#include "support/pty_pair.h"

namespace tolvek::e2e {
namespace {

void writeSettings(const TempDir& dir, const std::string& text) {
    const std::string partial = dir.file("Tolvek1s.ini.partial");
    writeBytes(partial, text);
    std::filesystem::rename(partial, dir.file("Tolvek1s.ini"));
}

TEST(SettingsFileProgram, DeviceAndRateBeyondTheColumnsReachTheLineAndTheWeightArrives) {
    TempDir dir;
    test::PtyPair pty;
    pty.makeRaw();
    writeConfig(dir, "\r\n");  // no port in the columns
    writeSettings(dir, "; test\r\n[port]\r\ndevice = " + pty.slavePath() + "\r\nrate = 19200\r\n");
    SpawnedProcess program(programLaunch(dir, {}));
    ASSERT_TRUE(waitUntil([&] { return !deviceIsFree(pty.slavePath()); }, kFewTicks));
    ASSERT_TRUE(waitUntil([&] { return pty.lineSpeed() == B19200; }, kFewTicks));

    EXPECT_TRUE(pty.writeUntil(
        "E001250\r\n", [&] { return fileHolds(dir, "Peso.txt", "001250"); }, 10));

    writeSettings(dir, "[port]\r\ndevice = " + pty.slavePath() + "\r\nrate = 115200\r\n");
    EXPECT_TRUE(waitUntil([&] { return pty.lineSpeed() == B115200; }, kFewTicks));
    EXPECT_TRUE(pty.writeUntil(
        "E002500\r\n", [&] { return fileHolds(dir, "Peso.txt", "002500"); }, 10));
}

TEST(SettingsFileProgram, OptionsApplyAtStartUnderTheCommandLineAndFaultsAreNamedOnce) {
    TempDir dir;
    test::PtyPair pty;
    const std::string log = dir.file("weights.csv");
    writeSettings(dir, "[publish]\r\nlog = " + log +
                           "\r\nstable-only = yes\r\n"
                           "dash-after = soon\r\n[port]\r\nrate = 2400\r\n");
    // The command line turns --stable-only on anyway; the file's log applies.
    SpawnedProcess program(scaleLineLaunch(dir, pty, {"--stable-only"}));
    ASSERT_TRUE(waitUntil([&] { return !deviceIsFree(pty.slavePath()); }, kFewTicks));
    EXPECT_TRUE(waitUntil([&] { return pty.lineSpeed() == B2400; }, kFewTicks));
    EXPECT_TRUE(pty.writeUntil(
        "E000777\r\n", [&] { return fileHolds(dir, "Peso.txt", "000777"); }, 10));
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::filesystem::exists(log) &&
                   readBytes(log).find("000777") != std::string::npos;
        },
        kFewTicks));
    // A weight in motion is not saved: stable-only holds.
    pty.write("M000999\r\n");
    EXPECT_TRUE(pty.writeUntil(
        "E000778\r\n", [&] { return fileHolds(dir, "Peso.txt", "000778"); }, 10));
    EXPECT_EQ(readBytes(log).find("000999"), std::string::npos);

    // Changed while running: the port's rate follows at a tick, the log path waits.
    writeSettings(dir,
                  "[publish]\r\nlog = " + dir.file("other.csv") +
                      "\r\nstable-only = yes\r\ndash-after = soon\r\n[port]\r\nrate = 4800\r\n");
    EXPECT_TRUE(waitUntil([&] { return pty.lineSpeed() == B4800; }, kFewTicks));
    const std::string settings = dir.file("Tolvek1s.ini");
    EXPECT_TRUE(waitUntil(
        [&] {
            return readBytes(dir.file("program.log"))
                       .find(settings + ": log changes when Tolvek1s starts again") !=
                   std::string::npos;
        },
        kFewTicks));
    const std::string said = readBytes(dir.file("program.log"));
    const std::string fault = settings + " line 4, dash-after: --dash-after needs";
    ASSERT_NE(said.find(fault), std::string::npos) << said;
    EXPECT_EQ(said.find(fault, said.find(fault) + 1), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.csv")));
}

}  // namespace
}  // namespace tolvek::e2e
