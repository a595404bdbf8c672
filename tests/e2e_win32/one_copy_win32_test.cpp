// The Windows program under Wine, one copy per folder: a later start for the same folder brings
// the running copy's window back and ends, a start for another folder runs beside it, and a
// --dir that names no folder is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

// A file that does not exist yet counts as not holding the bytes, so a wait can poll with this
// from before the program has created it.
bool fileHolds(const std::string& path, const std::string& bytes) {
    return std::filesystem::exists(path) && readBytes(path) == bytes;
}

TEST(WindowsOneCopy, ALaterStartRestoresTheMinimisedWindowAndAnotherFolderRunsBeside) {
    WineSession wine;
    const TempDir& drive = wine.driveC();
    writeBytes(drive.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const auto running = wine.start({"--minimized"});
    // CR LF in the weight file shows that a tick has run, so the first copy is fully up before the
    // second one starts.
    ASSERT_TRUE(waitUntil([&] { return fileHolds(drive.file("Peso.txt"), "\r\n"); }, kFewTicks))
        << wine.log();
    ASSERT_TRUE(wine.windowsTitledTolvek1s().empty()) << "minimised, the window is not shown";
    // Taken once the first copy has settled and compared after the later start has ended, to show
    // that it left no file of its own behind.
    const std::vector<std::string> files = drive.names();

    const auto later = wine.start({"--dir", "C:\\"});
    ASSERT_TRUE(later->waitForExit(kFewTicks).has_value()) << wine.log();
    EXPECT_EQ(later->exitCode(), 0) << wine.log();
    EXPECT_EQ(wine.log().find("already runs"), std::string::npos) << wine.log();
    EXPECT_TRUE(waitUntil([&] { return wine.windowsTitledTolvek1s().size() == 1; }, kFewTicks))
        << "the running copy's window is shown again";
    // Shown is not yet in front, so the active window is checked too. The list is read anew on
    // each try, its size is tested before front() is used, and the newline matches the one xdotool
    // prints after the id.
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<std::string> shown = wine.windowsTitledTolvek1s();
        return shown.size() == 1 && wine.xdotool({"getactivewindow"}) == shown.front() + "\n";
    })) << wine.xdotool({"getactivewindow"});
    EXPECT_EQ(drive.names(), files);
    wine.com1().write("E001250\r\n");
    EXPECT_TRUE(waitUntil([&] { return fileHolds(drive.file("Peso.txt"), "001250"); }, kFewTicks))
        << wine.log();

    // Made only after the names in drive C were compared, since the new folder would change them.
    // The start below spells it in lower case, as Windows paths ignore case.
    std::filesystem::create_directory(drive.file("Balanca2"));
    writeBytes(drive.file("Balanca2/ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const auto beside = wine.start({"--dir", "c:\\balanca2"});
    EXPECT_TRUE(
        waitUntil([&] { return fileHolds(drive.file("Balanca2/Peso.txt"), "\r\n"); }, kFewTicks))
        << wine.log();
    // A copy that had taken the other folder for its own would have ended, as the later start did
    // above.
    EXPECT_TRUE(beside->running());
    EXPECT_TRUE(running->running());
}

TEST(WindowsOneCopy, ADirThatIsNoFolderIsRefusedWithExitCodeTwo) {
    WineSession wine;
    const TempDir& drive = wine.driveC();
    // Serves twice: as a path that exists but is no folder, and as content that must be unchanged
    // after both refusals.
    writeBytes(drive.file("Peso.txt"), "001250");
    const struct {
        std::string dir;
        std::string says;
    } cases[] = {
        {"C:\\Peso.txt", "tolvek1s: --dir 'C:\\Peso.txt' is not a folder\n"},
        {"C:\\absent", "tolvek1s: --dir 'C:\\absent': no such folder\n"},
    };
    for (const auto& c : cases) {
        const auto program = wine.start({"--dir", c.dir});
        ASSERT_TRUE(program->waitForExit(kFewTicks).has_value()) << c.dir;
        EXPECT_EQ(program->exitCode(), 2) << c.dir;
        EXPECT_NE(wine.log().find(c.says), std::string::npos) << wine.log();
    }
    // A first start creates this file when it is missing, so its absence shows that neither
    // refused start went on to run in drive C.
    EXPECT_FALSE(std::filesystem::exists(drive.file("ConfigPorta.txt")));
    EXPECT_EQ(readBytes(drive.file("Peso.txt")), "001250");
}

}  // namespace
}  // namespace tolvek::e2e
