// The Windows program under Wine removes at start the temporary files of saves that an ended
// run left in its folder, and nothing else there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

TEST(WindowsStaleTemporaryFiles, OnlyTheSavesOwnAreRemovedAtStart) {
    WineSession wine;
    const TempDir& drive = wine.driveC();
    writeBytes(drive.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
    const struct {
        const char* name;
        bool removed;
    } entries[] = {
        {".Peso.txt.Ab3dEf9Z", true}, {".Peso.txt.00000000", true}, {".Peso.txt.backup", false},
        {".Peso.txt.ABCDEFG", false}, {"Peso.txt.ABCDEFGH", false}, {".Peso.txt.FOLDER01", false},
    };
    for (const auto& entry : entries) {
        if (std::string(entry.name) == ".Peso.txt.FOLDER01") {
            std::filesystem::create_directory(drive.file(entry.name));
        } else {
            writeBytes(drive.file(entry.name), "000111");
        }
    }

    const auto program = wine.start({});
    EXPECT_TRUE(waitUntil(
        [&] {
            return !std::filesystem::exists(drive.file(".Peso.txt.Ab3dEf9Z")) &&
                   !std::filesystem::exists(drive.file(".Peso.txt.00000000"));
        },
        kFewTicks))
        << wine.log();
    for (const auto& entry : entries) {
        EXPECT_EQ(std::filesystem::exists(drive.file(entry.name)), !entry.removed) << entry.name;
    }
    EXPECT_TRUE(program->running());
}

}  // namespace
}  // namespace tolvek::e2e
