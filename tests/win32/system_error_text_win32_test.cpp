#include "platform/win32/system_error_text_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "base/file_names.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {
namespace {

// The system's own wording differs between Windows and Wine: only its shape is fixed.
TEST(SystemErrorTextWin32, SystemTextsComeTrimmed) {
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                              ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
        const std::string text = systemErrorText(error);
        ASSERT_FALSE(text.empty()) << error;
        EXPECT_EQ(trimmedSystemText(text), text) << error;
    }
    EXPECT_EQ(systemErrorText(0x2000FFFF), "");  // no text for a number the system lacks
}

}  // namespace
}  // namespace tolvek
