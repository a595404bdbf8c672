// The Windows program's boxes end to end under Wine: one box stands for one cause while the
// ticks go on inside it, the configuration message opens once, and the window manager's close
// of the main window ends the program whatever boxes are open.

#include <fcntl.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

constexpr char kPortFailure[] = "Unable to open com port (Error: 2)";
constexpr char kFolderFailure[] = "File access denied.";
constexpr char kConfigureMessage[] =
    "Configure o Arquivo ConfigPorta Localizado no C:\\Tolvek,Ex:mode:com1,4800,n,8,2";

bool fileHolds(const WineSession& wine, const char* name, const std::string& bytes) {
    const std::string path = wine.driveC().file(name);
    return std::filesystem::is_regular_file(path) && readBytes(path) == bytes;
}

// The lines "Tolvek1s: <text>" the program wrote to standard error, with " [<call>]" after
// the text for a failure that names the call that failed.
std::size_t overflowLines(const WineSession& wine, const std::string& text,
                          const std::string& call = {}) {
    const std::string log = wine.log();
    const std::string line = "Tolvek1s: " + text + (call.empty() ? "" : " [" + call + "]") + "\n";
    std::size_t count = 0;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++count;
    }
    return count;
}

// The configuration file and a folder swap names in one step, so that no tick finds the file
// missing (it would create it empty): the first call puts a folder in the file's place, the
// next puts the file back.
void swapConfigurationWithFolder(const WineSession& wine) {
    const std::string file = wine.driveC().file("ConfigPorta.txt");
    const std::string folder = wine.driveC().file("ConfigPorta.folder");
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directory(folder);
    }
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        throw std::runtime_error("renameat2: " + std::string(std::strerror(errno)));
    }
}

// The configuration file replaced whole, so that no tick reads half a line.
void configure(const WineSession& wine, const std::string& line) {
    const std::string file = wine.driveC().file("ConfigPorta.txt");
    writeBytes(file + ".new", line + "\r\n");
    std::filesystem::rename(file + ".new", file);
}

// Answers the topmost box with Enter, as a user would: true once one box fewer stands open.
// xdotool finds the windows bottom first, so the last box found is the topmost; should it not
// be, the next one down is tried.
bool answerTopmostBox(const WineSession& wine) {
    const std::vector<std::string> boxes = wine.boxesShown();
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
        wine.xdotool({"windowactivate", "--sync", *box, "key", "Return"});
        if (waitUntil([&] { return wine.boxesShown().size() < boxes.size(); }, 3s)) {
            return true;
        }
    }
    return false;
}

// An absent port keeps one box open while every tick writes its failure to standard error,
// about a line a second. A folder in place of the configuration file opens a second box on
// top. Once the scale is back (COM9 made to lead to the pseudo-terminal and the file put back)
// the cycles that run inside the boxes publish the weight; answered, no box comes again.
TEST(WindowsBoxes, AbsentPortKeepsOneBoxAndAnotherCauseOpensItsOwn) {
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com9,4800,n,8,1\r\n");
    const auto program = wine.start();

    ASSERT_TRUE(waitUntil([&] { return wine.boxesShown().size() == 1; }, kFewTicks)) << wine.log();
    const auto boxOpened = std::chrono::steady_clock::now();
    std::size_t mostBoxes = 1;
    ASSERT_TRUE(waitUntil(
        [&] {
            mostBoxes = std::max(mostBoxes, wine.boxesShown().size());
            return overflowLines(wine, kPortFailure, "CreateFileA") >= 14;
        },
        45s))
        << wine.log();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - boxOpened)
                             .count();
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_LE(overflowLines(wine, kPortFailure, "CreateFileA"),
              static_cast<std::size_t>(seconds) + 2)
        << "no more than a line a tick";
    EXPECT_FALSE(wine.mainWindow().empty());

    swapConfigurationWithFolder(wine);
    ASSERT_TRUE(waitUntil([&] { return wine.boxesShown().size() == 2; }, kFewTicks)) << wine.log();
    EXPECT_TRUE(waitUntil([&] { return overflowLines(wine, kFolderFailure, "CreateFileA") >= 2; },
                          kFewTicks))
        << wine.log();
    EXPECT_EQ(wine.boxesShown().size(), 2u);

    std::filesystem::create_symlink(wine.com1().slavePath(), wine.dosDevice("com9"));
    swapConfigurationWithFolder(wine);
    wine.com1().write("E001250\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", "001250"); }, kFewTicks))
        << wine.log();
    EXPECT_EQ(wine.boxesShown().size(), 2u);

    ASSERT_TRUE(answerTopmostBox(wine)) << wine.log();
    ASSERT_TRUE(answerTopmostBox(wine)) << wine.log();
    wine.com1().write("E001260\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", "001260"); }, kFewTicks))
        << wine.log();
    EXPECT_TRUE(wine.boxesShown().empty());
    EXPECT_TRUE(program->running());
}

// With no port named, the message opens once and later ticks write it to standard error. The
// file corrected, the cycles inside the message's loop publish the weight while it waits;
// answering it ends the program with 0.
TEST(WindowsBoxes, TheConfigurationMessageOpensOnceAndTheCyclesGoOnInsideIt) {
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "\r\n");
    const auto program = wine.start();

    ASSERT_TRUE(waitUntil([&] { return wine.boxesShown().size() == 1; }, kFewTicks)) << wine.log();
    std::size_t mostBoxes = 1;
    ASSERT_TRUE(waitUntil(
        [&] {
            mostBoxes = std::max(mostBoxes, wine.boxesShown().size());
            return overflowLines(wine, kConfigureMessage) >= 3;
        },
        kFewTicks))
        << wine.log();
    EXPECT_EQ(mostBoxes, 1u);

    configure(wine, "mode:com1,4800,n,8,1");
    wine.com1().write("E001250\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", "001250"); }, kFewTicks))
        << wine.log();
    EXPECT_EQ(wine.boxesShown().size(), 1u);
    EXPECT_TRUE(program->running());

    ASSERT_TRUE(answerTopmostBox(wine)) << wine.log();
    ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << wine.log();
    EXPECT_EQ(program->exitCode(), 0) << wine.log();
}

// True when every box stands above the main window in the window manager's stacking.
bool boxesAbove(const WineSession& wine, const std::string& main) {
    const std::vector<std::string> order = wine.stackingOrder();
    const auto mainAt = std::find(order.begin(), order.end(), main);
    const std::vector<std::string> boxes = wine.boxesShown();
    return mainAt != order.end() && !boxes.empty() &&
           std::all_of(boxes.begin(), boxes.end(), [&](const std::string& box) {
               return std::find(mainAt, order.end(), box) != order.end();
           });
}

// While boxes of two causes are open (an absent port, a folder for the configuration file),
// the window manager's close of the main window ends the program with 0, and the save that
// published before leaves no temporary file behind. Activated through the window manager,
// the main window takes the activation and raises the boxes above itself, so that Alt+F4
// closes it.
TEST(WindowsBoxes, TheWindowManagersCloseEndsTheProgramWhileBoxesAreOpen) {
    const struct {
        const char* name;
        void (*close)(const WineSession& wine, const std::string& main);
    } cases[] = {
        {"wmctrl -c",
         [](const WineSession& wine, const std::string& main) {
             wine.wmctrl({"-i", "-c", main});
         }},
        {"Alt+F4 once activated",
         [](const WineSession& wine, const std::string& main) {
             wine.wmctrl({"-i", "-a", main});
             EXPECT_TRUE(waitUntil([&] {
                 return wine.xdotool({"getactivewindow"}) == main + "\n" && boxesAbove(wine, main);
             })) << "active: "
                 << wine.xdotool({"getactivewindow"});
             wine.xdotool({"key", "alt+F4"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WineSession wine;
        writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
        const auto program = wine.start();
        ASSERT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", "\r\n"); }, kFewTicks))
            << wine.log();
        wine.com1().write("E001250\r\n");
        ASSERT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", "001250"); }, kFewTicks))
            << wine.log();

        configure(wine, "mode:com9,4800,n,8,1");
        ASSERT_TRUE(waitUntil([&] { return wine.boxesShown().size() == 1; }, kFewTicks))
            << wine.log();
        swapConfigurationWithFolder(wine);
        ASSERT_TRUE(waitUntil([&] { return wine.boxesShown().size() == 2; }, kFewTicks))
            << wine.log();

        const std::string main = wine.mainWindow();
        ASSERT_FALSE(main.empty());
        c.close(wine, main);
        ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << wine.log();
        EXPECT_EQ(program->exitCode(), 0) << wine.log();
        for (const std::string& name : wine.driveC().names()) {
            EXPECT_NE(name.rfind(".Peso.txt.", 0), 0u) << name;
        }
        EXPECT_TRUE(fileHolds(wine, "Peso.txt", "001250"));
    }
}

}  // namespace
}  // namespace tolvek::e2e
