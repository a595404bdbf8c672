#include "platform/win32/system_error_text_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {
namespace {

TEST(SystemErrorTextWin32, TrimsTrailingBlanksControlsAndFullStops) {
    const struct {
        const char* what;
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"full stop and line end", "Access denied.\r\n", "Access denied"},
        {"blanks, tabs and full stops mixed", "Done. . \t.\r\n", "Done"},
        {"delete character", "Disk full\x7F", "Disk full"},
        {"nothing to trim", "Disk full", "Disk full"},
        {"inner full stops and blanks kept", "a. b.c", "a. b.c"},
        {"closing bracket kept", "(32)\r\n", "(32)"},
        {"accented letter kept", "Acesso negado \xE0\r\n", "Acesso negado \xE0"},
        {"nothing but trimmable", " .\r\n", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedSystemText(c.text), c.trimmed) << c.what;
    }
}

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
