// Temporary files of saves that an ended run left in the folder: only plain files of the
// saves' own pattern are removed; folders and other names stay. (Links are a POSIX matter,
// tested end to end there: Wine makes no link that its own GetFileAttributes can look at.)

#include "platform/stale_temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/os_layer.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

enum class Kind { File, Folder };

TEST(StaleTemporaryFiles, OnlyPlainFilesOfTheSavesOwnPatternAreRemoved) {
    test::TempDir drive;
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
        {".ConfigPorta.txt.ABCDEFGH", Kind::File, false},
        {".Peso.txt.FOLDER01", Kind::Folder, false},
    };
    for (const auto& entry : entries) {
        const std::string path = drive.file(entry.name);
        switch (entry.kind) {
            case Kind::File:
                test::writeBytes(path, "000111");
                break;
            case Kind::Folder:
                fs::create_directory(path);
                break;
        }
    }

    // With and without a separator after the folder.
    const std::string folder = drive.path().string();
    for (const std::string& named : {folder, folder + test::osLayer().separator}) {
        SCOPED_TRACE(named);
        removeStaleTemporaryFiles(named, "Peso.txt");
        for (const auto& entry : entries) {
            EXPECT_EQ(fs::exists(fs::symlink_status(drive.file(entry.name))), !entry.removed)
                << entry.name;
        }
        test::writeBytes(drive.file(".Peso.txt.Ab3dEf9Z"), "000111");
        test::writeBytes(drive.file(".Peso.txt.00000000"), "000111");
    }
}

}  // namespace
}  // namespace tolvek
