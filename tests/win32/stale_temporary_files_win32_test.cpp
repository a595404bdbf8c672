// Temporary files of saves that an ended run left in the folder, on Windows: only plain files
// of the saves' own pattern are removed; folders, links and other names stay.
#include "platform/stale_temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

enum class Kind { File, Folder, LinkToFileElsewhere };

TEST(StaleTemporaryFiles, OnlyPlainFilesOfTheSavesOwnPatternAreRemoved) {
    test::TempDir drive;
    test::TempDir elsewhere;
    const std::string linkTarget = elsewhere.file("kept.txt");
    test::writeBytes(linkTarget, "000999");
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
        {".Peso.txt.LINKtoIt", Kind::LinkToFileElsewhere, false},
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
            case Kind::LinkToFileElsewhere:
                fs::create_symlink(linkTarget, path);  // throws where links cannot be made
                ASSERT_TRUE(fs::is_symlink(path)) << path;
                break;
        }
    }

    // With and without a separator after the folder.
    for (const std::string& folder : {drive.path().string(), drive.path().string() + "\\"}) {
        SCOPED_TRACE(folder);
        removeStaleTemporaryFiles(folder, "Peso.txt");
        for (const auto& entry : entries) {
            std::error_code error;
            EXPECT_EQ(fs::exists(fs::symlink_status(drive.file(entry.name), error)), !entry.removed)
                << entry.name;
        }
        EXPECT_EQ(test::readBytes(linkTarget), "000999");
        test::writeBytes(drive.file(".Peso.txt.Ab3dEf9Z"), "000111");
        test::writeBytes(drive.file(".Peso.txt.00000000"), "000111");
    }
}

}  // namespace
}  // namespace tolvek
