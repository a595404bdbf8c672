// Temporary files of saves that an ended run left in the folder, on Windows: only plain files
// of the saves' own pattern are removed; folders and other names stay. (Wine makes no link
// that its own GetFileAttributes can look at, so links are not exercised here.)
#include "platform/stale_temporary_files.h"

#include "platform/win32/windows_api_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    for (const std::string& folder : {drive.path().string(), drive.path().string() + "\\"}) {
        SCOPED_TRACE(folder);
        removeStaleTemporaryFiles(folder, "Peso.txt");
        for (const auto& entry : entries) {
            const DWORD attributes = ::GetFileAttributesA(drive.file(entry.name).c_str());
            EXPECT_EQ(attributes != INVALID_FILE_ATTRIBUTES, !entry.removed) << entry.name;
        }
        test::writeBytes(drive.file(".Peso.txt.Ab3dEf9Z"), "000111");
        test::writeBytes(drive.file(".Peso.txt.00000000"), "000111");
    }
}

}  // namespace
}  // namespace tolvek
