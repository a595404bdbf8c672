// The change log's file on Windows: appended to across runs, the header only into an empty
// file, shared with readers, and every failure returned naming its call instead of raised.

#include "platform/log_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

constexpr char kHeader[] = "time,status,weight\r\n";

UniqueHandle openAsAnotherProgram(const std::string& path, DWORD access, DWORD share) {
    UniqueHandle handle(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle.valid()) << path << ": " << ::GetLastError();
    return handle;
}

// A new file and an emptied one get the header; a file with lines, kept from an earlier run
// (another LogFile on the same path), is only appended to, also while a reader holds it.
TEST(LogFileWin32, HeaderIntoAnEmptyFileOnlyAndLinesAppendedAcrossRuns) {
    test::TempDir dir;
    const std::string path = dir.file("pesos.csv");
    EXPECT_EQ(createLogFile(path)->append(kHeader, "a\r\n"), std::nullopt);
    {
        const UniqueHandle reader = openAsAnotherProgram(
            path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_EQ(createLogFile(path)->append(kHeader, "b\r\n"), std::nullopt);
    }
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "a\r\nb\r\n");

    test::writeBytes(path, "");
    const auto log = createLogFile(path);
    EXPECT_EQ(log->append(kHeader, "c\r\n"), std::nullopt);
    EXPECT_EQ(log->append(kHeader, "d\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "c\r\nd\r\n");
}

TEST(LogFileWin32, FailuresComeBackNamingTheCallAtOnce) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const std::string path = dir.file("pesos.csv");
    const struct {
        const char* name;
        std::string path;
        DWORD error;
    } cases[] = {
        {"Folder", dir.file("folder"), ERROR_ACCESS_DENIED},
        {"MissingFolder", dir.file("missing\\pesos.csv"), ERROR_PATH_NOT_FOUND},
        {"HeldWithoutSharingWriting", path, ERROR_SHARING_VIOLATION},
    };
    test::writeBytes(path, "kept");
    const UniqueHandle holder = openAsAnotherProgram(path, GENERIC_READ, FILE_SHARE_READ);
    for (const auto& c : cases) {
        EXPECT_EQ(
            createLogFile(c.path)->append(kHeader, "a\r\n"),
            (LogWriteFailure{"CreateFileA", static_cast<int>(c.error), systemErrorText(c.error)}))
            << c.name;
    }
    EXPECT_EQ(test::readBytes(path), "kept");
}

}  // namespace
}  // namespace tolvek
