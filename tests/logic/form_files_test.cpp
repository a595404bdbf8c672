#include <gtest/gtest.h>

#include <string>

#include "app/tolvek1s_form.h"

namespace tolvek {
namespace {

// The two files sit in the folder that stands for drive C, joined by the system's separator,
// so that messages name C:\Peso.txt on Windows and ./Peso.txt on Linux.
TEST(FormFiles, JoinTheFolderAndTheFileNameWithOneSeparator) {
    const struct {
        const char* name;
        std::string folder;
        char separator;
        std::string weightPath;
    } cases[] = {
        {"PosixFolder", "/srv/drive-c", '/', "/srv/drive-c/Peso.txt"},
        {"PosixFolderWithSlash", "/srv/drive-c/", '/', "/srv/drive-c/Peso.txt"},
        {"PosixBackslashIsAName", "/srv/a\\", '/', "/srv/a\\/Peso.txt"},
        {"WindowsRoot", "C:\\", '\\', "C:\\Peso.txt"},
        {"WindowsDrive", "C:", '\\', "C:\\Peso.txt"},
        {"WindowsFolder", "D:\\balanca", '\\', "D:\\balanca\\Peso.txt"},
        {"WindowsFolderWithSlash", "D:/balanca/", '\\', "D:/balanca/Peso.txt"},
    };
    for (const auto& c : cases) {
        const FormFiles files = FormFiles::inFolder(c.folder, c.separator);
        EXPECT_EQ(files.weightPath, c.weightPath) << c.name;
        EXPECT_EQ(files.configPath,
                  c.weightPath.substr(0, c.weightPath.size() - 8) + "ConfigPorta.txt")
            << c.name;
    }
}

}  // namespace
}  // namespace tolvek
