// The Windows program under Wine with C:\Tolvek1s.ini: a port above COM9 at a rate the
// configuration file's columns cannot hold opens in place of the columns' COM1, and its
// weights arrive.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

TEST(WindowsSettingsFile, Com12At19200FromTheSettingsFile) {
    WineSession wine;
    test::PtyPair com12;
    com12.makeRaw();
    std::filesystem::create_symlink(com12.slavePath(), wine.dosDevice("com12"));
    writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    writeBytes(wine.driveC().file("Tolvek1s.ini"),
               "; settings\r\n[port]\r\ndevice = COM12\r\nrate = 19200\r\n");
    const auto program = wine.start();
    EXPECT_TRUE(com12.writeUntil(
        "E001250\r\n", [&] { return readBytes(wine.driveC().file("Peso.txt")) == "001250"; }, 20))
        << wine.log();
    EXPECT_EQ(com12.lineSpeed(), static_cast<speed_t>(B19200));

    writeBytes(wine.driveC().file("Tolvek1s.ini"),
               "[port]\r\ndevice = \\\\.\\COM12\r\nrate = 115200\r\n");
    EXPECT_TRUE(waitUntil([&] { return com12.lineSpeed() == B115200; }, 20s)) << wine.log();
    EXPECT_TRUE(com12.writeUntil(
        "E002500\r\n", [&] { return readBytes(wine.driveC().file("Peso.txt")) == "002500"; }, 20))
        << wine.log();
}

}  // namespace
}  // namespace tolvek::e2e
