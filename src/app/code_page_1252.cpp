#include "app/code_page_1252.h"

#include <algorithm>
#include <array>

namespace tolvek {
namespace {

// 0x80 to 0x9F; 0 marks the five positions the code page leaves undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

char16_t windows1252Character(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

char windows1252Byte(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<char>(character);
    }
    const auto found = std::find(kHighControls.begin(), kHighControls.end(), character);
    if (found != kHighControls.end()) {
        return static_cast<char>(0x80 + (found - kHighControls.begin()));
    }
    // An undefined position shows as its own control character and comes back as itself.
    if (character >= 0x80 && character <= 0x9F) {
        return static_cast<char>(character);
    }
    return '?';
}

}  // namespace tolvek
