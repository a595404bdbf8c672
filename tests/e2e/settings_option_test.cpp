// --settings through the real program under Xvfb and a window manager, driven by the user's
// keys (XTEST): the dialog alone sets the scale's device and rate, on a program that starts
// with it and for a copy that already runs for the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/pty_pair.h"
#include "support/x_desktop.h"

namespace tolvek::e2e {
namespace {

constexpr char kDialogTitle[] = "Tolvek1s settings";

class SettingsOption : public ::testing::Test {
  protected:
    SettingsOption() {
        pty.makeRaw();
        writeConfig(dir, "mode:com1,4800,n,8,1\r\n");
    }
    // The program with COM1 on a line of its own (the port it had before the dialog).
    std::unique_ptr<SpawnedProcess> start(const std::vector<std::string>& extra) {
        LaunchPlan plan = programLaunch(dir, {"COM1=" + oldLine.slavePath()});
        plan.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}};
        plan.args.insert(plan.args.end(), extra.begin(), extra.end());
        return std::make_unique<SpawnedProcess>(plan);
    }
    // The settings dialog, once shown and given the keyboard.
    std::string dialog() {
        std::string found;
        waitUntil(
            [&] {
                const std::vector<std::string> shown = x.windowsTitled(kDialogTitle);
                found = shown.empty() ? "" : shown.front();
                return !found.empty();
            },
            kFewTicks);
        if (!found.empty()) {
            x.run("xdotool", {"windowactivate", "--sync", found});
        }
        return found;
    }
    // Types `text` in place of what the field of the mnemonic `letter` holds.
    void replaceField(const std::string& letter, const std::string& text) {
        x.run("xdotool", {"key", "--clearmodifiers", "alt+" + letter, "ctrl+a"});
        x.run("xdotool", {"type", "--delay", "5", text});
    }
    std::string settingsFile() const {
        return std::filesystem::exists(dir.file("Tolvek1s.ini"))
                   ? readBytes(dir.file("Tolvek1s.ini"))
                   : std::string();
    }

    TempDir dir;
    test::PtyPair oldLine;
    test::PtyPair pty;  // the scale's new line
    const test::XDesktop x;
};

TEST_F(SettingsOption, TheDialogAloneSetsTheScalesDeviceAndRate) {
    const auto program = start({"--settings"});
    ASSERT_FALSE(dialog().empty()) << readBytes(dir.file("program.log"));
    replaceField("p", pty.slavePath());
    replaceField("a", "19200");
    x.run("xdotool", {"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return x.windowsTitled(kDialogTitle).empty(); }, kFewTicks));
    EXPECT_NE(settingsFile().find("device = " + pty.slavePath()), std::string::npos)
        << settingsFile();
    EXPECT_TRUE(waitUntil([&] { return pty.lineSpeed() == B19200; }, kFewTicks));
    EXPECT_TRUE(pty.writeUntil(
        "E001250\r\n", [&] { return fileHolds(dir, "Peso.txt", "001250"); }, 10));
}

TEST_F(SettingsOption, ForARunningCopyItEditsTheFilesAndThatCopyTakesThem) {
    writeBytes(dir.file("Tolvek1s.ini"), "[port]\r\ndevice = " + pty.slavePath() + "\r\n");
    const auto running = start({});
    ASSERT_TRUE(waitUntil([&] { return !deviceIsFree(pty.slavePath()); }, kFewTicks));
    EXPECT_TRUE(waitUntil([&] { return pty.lineSpeed() == B4800; }, kFewTicks));

    const auto editor = start({"--settings"});
    ASSERT_FALSE(dialog().empty()) << readBytes(dir.file("program.log"));
    replaceField("a", "115200");
    x.run("xdotool", {"key", "Return"});
    ASSERT_TRUE(editor->waitForExit(kFewTicks));
    EXPECT_EQ(editor->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return pty.lineSpeed() == B115200; }, kFewTicks));
    EXPECT_FALSE(running->waitForExit(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace tolvek::e2e
