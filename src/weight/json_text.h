#pragma once
// JSON string literals for the program's 8-bit bytes: each byte is read as the Windows-1252
// code page shows it (as the window does: 0x80 the euro sign, its undefined positions the
// control characters of the same number), written as UTF-8, quoted, with the quote, the
// backslash and every control character (U+0000-U+001F, U+007F-U+009F) escaped.

#include <string>
#include <string_view>

namespace tolvek {

// "\"001250\"" for 001250; "\"\u20AC\"" shown as the euro sign, in UTF-8, for 0x80.
std::string jsonString(std::string_view bytes);

// The UTF-8 bytes of the text that `bytes` shows in Windows-1252.
std::string utf8FromWindows1252(std::string_view bytes);

}  // namespace tolvek
