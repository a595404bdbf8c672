// How messages name a file's full path on Windows.
#include "platform/win32/full_path_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvek {
namespace {

// No row creates its file or folder, so the result may not depend on what the disk holds. The
// first two rows differ only in the drive letter's case, which must come back as given, while
// "c:\Tolvek\..\Peso.txt" loses both the folder and the step up.
TEST(FullPathName, KeepsTheGivenSpellingOfAFullPathAndResolvesTheRest) {
    const struct {
        const char* what;
        std::string path;
        std::string full;
    } cases[] = {
        {"the default folder's weight file", "c:\\Peso.txt", "c:\\Peso.txt"},
        {"upper-case drive", "C:\\Peso.txt", "C:\\Peso.txt"},
        {"the default folder", "c:\\", "c:\\"},
        {"doubled separator", "c:\\\\ConfigPorta.txt", "c:\\ConfigPorta.txt"},
        {"step up", "c:\\Tolvek\\..\\Peso.txt", "c:\\Peso.txt"},
        {"forward slashes", "c:/Peso.txt", "c:\\Peso.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fullPathName(c.path), c.full) << c.what;
    }
}

}  // namespace
}  // namespace tolvek
