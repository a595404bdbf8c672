#pragma once
// How the window shows the program's 8-bit bytes: as the Windows-1252 code page does, the one
// the shops' Windows PCs show them in. 0x80-0x9F are its typographic characters (0x80 the euro
// sign, 0x93 and 0x94 curly quotes, ...); its five undefined positions there stay the Latin-1
// control characters of the same number, so no byte is ever dropped. Every other byte is its
// Latin-1 character. Only what is shown follows this: stored and saved texts stay the bytes.

#include <string>
#include <string_view>

namespace tolvek {

// The Unicode character that shows `byte`.
char16_t windows1252Character(unsigned char byte);

// The byte that shows as `character`, or '?' for a character the code page lacks.
char windows1252Byte(char16_t character);

}  // namespace tolvek
