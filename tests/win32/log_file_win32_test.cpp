// The change log's file on Windows, beyond the cases both layers share
// (shared/log_file_test.cpp): shared with readers, refused at once by one that shares no
// writing.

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

// A reader that holds the file with everything shared does not keep a line out; one that
// shares no writing does, and the failure comes back at once naming the call.
TEST(LogFileWin32, ReaderSharingWritingLetsLinesInAndOneThatDoesNotRefusesThem) {
    test::TempDir dir;
    const std::string path = dir.file("pesos.csv");
    EXPECT_EQ(createLogFile(path)->append(kHeader, "a\r\n"), std::nullopt);
    {
        const UniqueHandle reader = openAsAnotherProgram(
            path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_EQ(createLogFile(path)->append(kHeader, "b\r\n"), std::nullopt);
    }
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "a\r\nb\r\n");

    const UniqueHandle holder = openAsAnotherProgram(path, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_EQ(createLogFile(path)->append(kHeader, "c\r\n"),
              (LogWriteFailure{"CreateFileA", ERROR_SHARING_VIOLATION,
                               systemErrorText(ERROR_SHARING_VIOLATION)}));
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "a\r\nb\r\n");
}

}  // namespace
}  // namespace tolvek
