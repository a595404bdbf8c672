// The Linux program's window as a window manager frames it (Xvfb with openbox): start states,
// the outer size after un-maximising, and where the message dialog's frame lands.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/pty_pair.h"
#include "support/x_desktop.h"

namespace tolvek::e2e {
namespace {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's frame on the screen: its client area as xwininfo reports it, grown by the
// frame extents the window manager announces.
Rect frameOf(const test::XDesktop& x, const std::string& window) {
    const std::string info = x.run("xwininfo", {"-id", window});
    const auto field = [&](const std::string& name) {
        const std::size_t at = info.find(name);
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = x.run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
    const std::size_t equals = extents.find('=');
    if (equals != std::string::npos) {
        std::string numbers = extents.substr(equals + 1);
        for (char& c : numbers) {
            c = c == ',' ? ' ' : c;
        }
        std::istringstream(numbers) >> left >> right >> top >> bottom;
    }
    return Rect{field("Absolute upper-left X:") - left, field("Absolute upper-left Y:") - top,
                field("Width:") + left + right, field("Height:") + top + bottom};
}

class WindowManager : public ::testing::Test {
  protected:
    WindowManager() { writeBytes(dir.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n"); }

    std::unique_ptr<SpawnedProcess> start(std::vector<std::string> extra) {
        LaunchPlan plan = programLaunch(dir, {"COM1=" + pty.slavePath()});
        plan.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.display()}};
        plan.args.insert(plan.args.end(), extra.begin(), extra.end());
        return std::make_unique<SpawnedProcess>(plan);
    }

    // The main window, once the window manager manages it (shown or not): the normal window
    // among those titled Tolvek1s.
    std::string mainWindow() {
        std::string found;
        waitUntil(
            [&] {
                for (const std::string& id : x.windowsTitled("Tolvek1s", true)) {
                    if (x.run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE", "WM_STATE"})
                            .find("_NET_WM_WINDOW_TYPE_NORMAL") != std::string::npos) {
                        found = id;
                    }
                }
                return !found.empty();
            },
            kFewTicks);
        return found;
    }

    TempDir dir;
    test::PtyPair pty;
    const test::XDesktop x;
};

TEST_F(WindowManager, MinimizedStartIsIconicAndTheCyclesRun) {
    const auto program = start({"--minimized"});
    const std::string window = mainWindow();
    ASSERT_FALSE(window.empty()) << readBytes(dir.file("program.log"));
    // The weight file appears: the cycles run while the window is an icon.
    ASSERT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "\r\n"); }, kFewTicks));
    EXPECT_NE(x.run("xprop", {"-id", window, "WM_STATE"}).find("Iconic"), std::string::npos)
        << x.run("xprop", {"-id", window, "WM_STATE"});
}

TEST_F(WindowManager, UnmaximisingAMaximisedStartGivesTheStoredOuterSize) {
    const auto program = start({"--maximized"});
    const std::string window = mainWindow();
    ASSERT_FALSE(window.empty()) << readBytes(dir.file("program.log"));
    ASSERT_TRUE(waitUntil([&] { return frameOf(x, window).height > 300; }, kFewTicks));

    x.run("wmctrl", {"-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"});
    Rect frame;
    const bool restored = waitUntil(
        [&] {
            frame = frameOf(x, window);
            return frame.width == 327 && frame.height == 126;
        },
        kFewTicks);
    EXPECT_TRUE(restored) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
                          << "\n"
                          << readBytes(dir.file("program.log"));
}

// With the scale unplugged one box stands open however many ticks pass, another cause opens a
// second one, and the window manager's close of the main window still ends the program at
// once: every box closes, exit code 0, no temporary file left behind.
TEST_F(WindowManager, ClosingTheMainWindowEndsTheProgramWhileBoxesAreOpen) {
    writeBytes(dir.file("ConfigPorta.txt"), "mode:com2,4800,n,8,1\r\n");
    const auto program = start({"--port", "COM2=" + dir.file("absent")});
    const std::string window = mainWindow();
    ASSERT_FALSE(window.empty()) << readBytes(dir.file("program.log"));
    const auto linesOnStandardError = [&] {
        const std::string log = readBytes(dir.file("program.log"));
        const std::string line = "Tolvek1s: Unable to open com port (Error: 2) [open]\n";
        std::size_t count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos;
             at = log.find(line, at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return linesOnStandardError() >= 2; }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_EQ(x.windowsTitled("Tolvek1s").size(), 2u) << "the main window and one box";

    std::filesystem::remove(dir.file("ConfigPorta.txt"));
    std::filesystem::create_directory(dir.file("ConfigPorta.txt"));
    ASSERT_TRUE(waitUntil([&] { return x.windowsTitled("Tolvek1s").size() == 3; }, kFewTicks))
        << readBytes(dir.file("program.log"));

    x.run("wmctrl", {"-i", "-c", window});
    ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << readBytes(dir.file("program.log"));
    EXPECT_EQ(program->exitCode(), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".Peso.txt.", 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(WindowManager, MessageDialogsFrameIsCentredOnTheScreen) {
    writeBytes(dir.file("ConfigPorta.txt"), "\r\n");
    const auto program = start({});
    const std::string window = mainWindow();
    std::string dialog;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const std::string& id : x.windowsTitled("Tolvek1s")) {
                if (x.run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).find("DIALOG") !=
                    std::string::npos) {
                    dialog = id;
                }
            }
            return !dialog.empty();
        },
        kFewTicks))
        << readBytes(dir.file("program.log"));
    Rect frame;
    // Once framed, the frame's middle is the screen's (1024x768, no panels), give or take a
    // pixel of rounding.
    const bool centred = waitUntil(
        [&] {
            frame = frameOf(x, dialog);
            return std::abs(frame.x * 2 + frame.width - 1024) <= 2 &&
                   std::abs(frame.y * 2 + frame.height - 768) <= 2;
        },
        kFewTicks);
    EXPECT_TRUE(centred) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
}

}  // namespace
}  // namespace tolvek::e2e
