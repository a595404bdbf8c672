// Temporary files of saves that a killed run left in the folder are removed when the next
// copy has claimed the folder; nothing else in it is touched, and a start that finds its
// folder's copy running removes nothing.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_run.h"

namespace tolvek::e2e {
namespace {

namespace fs = std::filesystem;

enum class Kind { File, Folder, LinkToFileElsewhere };

bool standsThere(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

TEST(StaleTemporaryFiles, OnlyRegularFilesOfTheSavesOwnPatternAreRemovedAtStart) {
    TempDir dir;
    TempDir elsewhere;
    const std::string linkTarget = elsewhere.file("kept.txt");
    writeBytes(linkTarget, "000999");
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } entries[] = {
        {".Peso.txt.Ab3dEf9Z", Kind::File, true},
        {".Peso.txt.00000000", Kind::File, true},
        {".Peso.txt.backup", Kind::File, false},
        {".Peso.txt.ABCDEFG", Kind::File, false},    // seven characters
        {".Peso.txt.ABCDEFGHI", Kind::File, false},  // nine
        {".Peso.txt.ABCD-FGH", Kind::File, false},   // not a letter or digit
        {"Peso.txt.ABCDEFGH", Kind::File, false},    // no leading dot
        {".peso.txt.ABCDEFGH", Kind::File, false},   // another name
        {".ConfigPorta.txt.ABCDEFGH", Kind::File, false},
        {".Peso.txt.FOLDER01", Kind::Folder, false},
        {".Peso.txt.LINKtoIt", Kind::LinkToFileElsewhere, false},
    };
    for (const auto& entry : entries) {
        const std::string path = dir.file(entry.name);
        switch (entry.kind) {
            case Kind::File:
                writeBytes(path, "000111");
                break;
            case Kind::Folder:
                fs::create_directory(path);
                break;
            case Kind::LinkToFileElsewhere:
                fs::create_symlink(linkTarget, path);
                break;
        }
    }
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");

    SpawnedProcess program(programLaunch(dir, {"COM1=" + dir.file("absent")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return !standsThere(dir.file(".Peso.txt.Ab3dEf9Z")) &&
                   !standsThere(dir.file(".Peso.txt.00000000"));
        },
        kFewTicks))
        << readBytes(dir.file("program.log"));
    for (const auto& entry : entries) {
        EXPECT_EQ(standsThere(dir.file(entry.name)), !entry.removed) << entry.name;
    }
    EXPECT_EQ(readBytes(linkTarget), "000999");

    // A save of the running copy may be under way: a later start for the folder leaves it be.
    const std::string saving = dir.file(".Peso.txt.InFlight");
    writeBytes(saving, "000222");
    LaunchPlan again = programLaunch(dir, {"COM1=" + dir.file("absent")});
    again.outputPath = elsewhere.file("again.log");
    SpawnedProcess later(again);
    ASSERT_TRUE(later.waitForExit(kFewTicks)) << readBytes(again.outputPath);
    EXPECT_EQ(later.exitCode(), 0) << readBytes(again.outputPath);
    EXPECT_TRUE(standsThere(saving));
    EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace tolvek::e2e
