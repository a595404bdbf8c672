// The Windows program end to end under Wine: drive C is a temporary folder, COM1 a
// pseudo-terminal whose other end the test writes as the scale would.

#include <gtest/gtest.h>

#include <string>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

using namespace std::string_literals;

bool fileHolds(const WineSession& wine, const char* name, const std::string& bytes) {
    const std::string path = wine.driveC().file(name);
    return ::access(path.c_str(), F_OK) == 0 && readBytes(path) == bytes;
}

// The first start creates the configuration file and asks for it to be filled in; answering
// ends the program, and no cycle got far enough to create a weight file.
TEST(WindowsProgram, FirstStartCreatesTheConfigurationAndAnsweringTheMessageEndsIt) {
    WineSession wine;
    const auto program = wine.start();
    ASSERT_TRUE(waitUntil([&] { return fileHolds(wine, "ConfigPorta.txt", "\r\n"); }, kFewTicks))
        << wine.log();

    // Enter answers the message (the window titled Tolvek1s that is not the main window: the
    // list's order is not the stacking order); each try waits up to a tick for the end.
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        const std::vector<std::string> boxes = wine.boxesShown();
        if (!boxes.empty()) {
            wine.xdotool({"windowactivate", "--sync", boxes.back(), "key", "Return"});
        }
        ended = program->waitForExit(1500ms).has_value();
    }
    ASSERT_TRUE(ended) << wine.log();
    EXPECT_EQ(program->exitCode(), 0) << wine.log();
    EXPECT_FALSE(std::filesystem::exists(wine.driveC().file("Peso.txt")));
}

// Weights sent on COM1 are published in C:\Peso.txt as each status asks; closing the window
// ends the program with exit code 0.
TEST(WindowsProgram, PublishesWhatTheScaleSendsAndClosingEndsWithZero) {
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const auto program = wine.start();
    ASSERT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", "\r\n"); }, kFewTicks))
        << wine.log();

    const std::vector<std::string> windows = wine.windowsTitledTolvek1s();
    ASSERT_EQ(windows.size(), 1u) << wine.log();
    EXPECT_EQ(wine.clientSize(windows.front()), WineSession::kMainWindowClientSize);

    const struct {
        std::string frame;
        std::string weightFile;
    } frames[] = {
        {"E001250\r\n", "001250"},
        {"D000777\r\n", "000777"},
        {"O000000\r\n", "- - - - - -"},
        {"E12\0"
         "456\r\n"s,
         "12"},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.weightFile);
        wine.com1().write(f.frame);
        EXPECT_TRUE(waitUntil([&] { return fileHolds(wine, "Peso.txt", f.weightFile); }, kFewTicks))
            << wine.log();
    }

    wine.xdotool({"windowactivate", "--sync", windows.front(), "key", "alt+F4"});
    ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << wine.log();
    EXPECT_EQ(program->exitCode(), 0) << wine.log();
}

}  // namespace
}  // namespace tolvek::e2e
