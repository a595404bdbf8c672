#include "app/code_page_1252.h"

#include <gtest/gtest.h>

namespace tolvek {
namespace {

TEST(CodePage1252, HighControlsShowAsTheCodePagesCharactersAndNoByteIsLost) {
    const struct {
        unsigned char byte;
        char16_t shown;
    } cases[] = {
        {0x80, u'\u20AC'},  // euro sign
        {0x82, u'\u201A'},
        {0x85, u'\u2026'},
        {0x8A, u'\u0160'},
        {0x8C, u'\u0152'},
        {0x91, u'\u2018'},
        {0x92, u'\u2019'},
        {0x93, u'\u201C'},
        {0x94, u'\u201D'},
        {0x96, u'\u2013'},
        {0x97, u'\u2014'},
        {0x99, u'\u2122'},
        {0x9F, u'\u0178'},
        // The five undefined positions stay their Latin-1 controls.
        {0x81, u'\u0081'},
        {0x8D, u'\u008D'},
        {0x8F, u'\u008F'},
        {0x90, u'\u0090'},
        {0x9D, u'\u009D'},
        // Everything else is Latin-1.
        {0x00, u'\0'},
        {0x26, u'&'},
        {0x7F, u'\u007F'},
        {0xA0, u'\u00A0'},
        {0xE7, u'\u00E7'},
        {0xFF, u'\u00FF'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(windows1252Character(c.byte), c.shown);
    }
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(static_cast<unsigned char>(
                      windows1252Byte(windows1252Character(static_cast<unsigned char>(byte)))),
                  byte);
    }
    EXPECT_EQ(windows1252Byte(u'\u4E2D'), '?');
    EXPECT_EQ(windows1252Byte(u'\u0080'), '\x80');  // typed as the control, not the euro
}

}  // namespace
}  // namespace tolvek
