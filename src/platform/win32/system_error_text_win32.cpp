/*
 * Looks up the system's message for an error number and hands it on to be trimmed.
 */
#include "platform/win32/system_error_text_win32.h"

#include <string>

#include "base/file_names.h"

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

std::string systemErrorText(DWORD error) {
    char text[1024];
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text, sizeof text, nullptr);
    // A failed lookup gives length 0, so the unset buffer is not read.
    return trimmedSystemText(std::string(text, length));
}

}  // namespace tolvek
