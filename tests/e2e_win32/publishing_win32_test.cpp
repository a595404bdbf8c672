// The publishing options of the Windows program under Wine: --stable-only and --log on
// drive C, COM1 a pseudo-terminal that the test writes as the scale.

#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

// Bytes written on COM1 that the program has not read yet.
int unread(const WineSession& wine) {
    int count = 0;
    return ::ioctl(wine.com1().slave(), FIONREAD, &count) == 0 ? count : -1;
}

// Writes `frame` for a tick of its own and waits until C:\Peso.txt holds `weight` after it.
// The file is removed first: the tick that reads the frame either saves the weight or,
// saving nothing, recreates the file holding CR LF. The frame must have arrived and been read
// before the file counts, or a tick before it (recreating CR LF) would pass for its own and the
// next frame would share its read.
bool step(WineSession& wine, const std::string& frame, const std::string& weight) {
    const std::string path = wine.driveC().file("Peso.txt");
    std::filesystem::remove(path);
    wine.com1().write(frame);
    return waitUntil([&] { return unread(wine) >= static_cast<int>(frame.size()); }, kFewTicks) &&
           waitUntil([&] { return unread(wine) == 0; }, kFewTicks) &&
           waitUntil([&] { return std::filesystem::exists(path) && readBytes(path) == weight; },
                     kFewTicks);
}

// A weight in motion is shown but never saved, and each change saved makes one log line.
TEST(WindowsPublishing, StableOnlySavesNoMotionAndTheLogHasALinePerChange) {
    WineSession wine;
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const auto program = wine.start({"--stable-only", "--log", "C:\\pesos.csv"});
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(wine.driveC().file("Peso.txt")); },
                          kFewTicks))
        << wine.log();

    EXPECT_TRUE(step(wine, "E001250\r\n", "001250")) << wine.log();
    EXPECT_TRUE(step(wine, "M001300\r\n", "\r\n")) << wine.log();
    EXPECT_TRUE(step(wine, "D001250\r\n", "001250")) << wine.log();
    EXPECT_TRUE(step(wine, "O000000\r\n", "- - - - - -")) << wine.log();

    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)";
    const std::regex logged("time,status,weight\r\n" + time + ",E,001250\r\n" + time +
                            ",O,- - - - - -\r\n");
    const std::string logPath = wine.driveC().file("pesos.csv");
    EXPECT_TRUE(waitUntil([&] { return std::regex_match(readBytes(logPath), logged); }, kFewTicks))
        << readBytes(logPath);
    EXPECT_TRUE(program->running()) << wine.log();
}

}  // namespace
}  // namespace tolvek::e2e
