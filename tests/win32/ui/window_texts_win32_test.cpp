#include <gtest/gtest.h>

#include <string>

#include "app/label.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/show_mode_win32.h"

namespace tolvek {
namespace {

// What DrawText gets for a caption: "&" before each underlined character, "&&" for a shown
// ampersand, CR LF between lines, tabs already spaces.
TEST(LabelDrawText, MarksUnderlinesAndDoublesAmpersands) {
    const struct {
        const char* name;
        std::string caption;
        std::string drawn;
    } cases[] = {
        {"Plain", "E001250", "E001250"},
        {"Underline", "A&B", "A&B"},
        {"DoubleAmpersand", "A&&B", "A&&B"},
        {"TrailingAmpersand", "AB&", "AB"},
        {"UnderlinedAmpersandAfterOne", "&&&B", "&&&B"},
        {"Lines", "E1\r\nE2\rE3\nE4", "E1\r\nE2\r\nE3\r\nE4"},
        {"TabToColumnEight", "A\tB", "A       B"},
        {"UnderlinedTab", "&\tB",
         "& "
         "       B"},
        {"HighBytesUnchanged", "\xE9\x81\xFF", "\xE9\x81\xFF"},
        {"Empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelDrawText(labelLines(c.caption)), c.drawn) << c.name;
    }
}

// The EDIT control breaks lines at CR LF only: every break of the memo's bytes becomes one.
TEST(MemoDisplayText, EveryLineBreakBecomesCrLf) {
    const struct {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"CrLf", "01\r\n45", "01\r\n45"},
        {"LoneLf", "01\n45", "01\r\n45"},
        {"LoneCr", "01\r45", "01\r\n45"},
        {"LfCr", "0\n\r4", "0\r\n\r\n4"},
        {"HighBytesUnchanged", "\x80\xE9\xFF", "\x80\xE9\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memoDisplayText(c.bytes), c.shown) << c.name;
    }
}

// A shortcut set to "Maximized" starts the program with 3, one set to "Minimized" with 7.
TEST(ShowMode, FromTheStartersShowCommand) {
    const struct {
        const char* name;
        DWORD flags;
        WORD show;
        ShowMode mode;
    } cases[] = {
        {"NoShowWindowFlag", 0, SW_SHOWMAXIMIZED, ShowMode::Normal},
        {"Normal", STARTF_USESHOWWINDOW, SW_SHOWNORMAL, ShowMode::Normal},
        {"Default", STARTF_USESHOWWINDOW, SW_SHOWDEFAULT, ShowMode::Normal},
        {"Hide", STARTF_USESHOWWINDOW, SW_HIDE, ShowMode::Normal},
        {"Maximized3", STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED, ShowMode::Maximized},
        {"MinNoActive7", STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE, ShowMode::Minimized},
        {"ShowMinimized2", STARTF_USESHOWWINDOW, SW_SHOWMINIMIZED, ShowMode::Minimized},
        {"Minimize6", STARTF_USESHOWWINDOW, SW_MINIMIZE, ShowMode::Minimized},
        {"ForceMinimize11", STARTF_USESHOWWINDOW, SW_FORCEMINIMIZE, ShowMode::Minimized},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showModeOf(c.flags, c.show), c.mode) << c.name;
    }
    EXPECT_EQ(startShowMode(ShowMode::Maximized), ShowMode::Maximized);
    EXPECT_EQ(startShowMode(ShowMode::Minimized), ShowMode::Minimized);
}

}  // namespace
}  // namespace tolvek
