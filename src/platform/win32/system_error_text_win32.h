#pragma once
// The system's own description of a Windows error number, as messages quote it.
//
// systemErrorText: FormatMessageA's text for the number in the user's language, without
//                  trailing blanks, control characters and full stops (trimmedSystemText);
//                  empty when the system has no text for it.

#include <string>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

std::string systemErrorText(DWORD error);

}  // namespace tolvek
