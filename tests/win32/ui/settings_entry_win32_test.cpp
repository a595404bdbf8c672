// "Settings..." in the main window on Win32 under Wine: its context menus, its system menu
// above "Close", and Ctrl+S each request the settings once, with or without scale commands,
// and none of it changes the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/win32/settings_menu_win32.h"
#include "win32/ui/main_window_fixture_win32.h"

namespace tolvek {
namespace {

using SettingsEntryTest = test::MainWindowFixture;

const std::string kSettingsEntry = "&Settings...\tCtrl+S";

// The window's system menu as it opens from the keyboard (Alt+Space).
std::vector<std::string> systemMenuShown(test::MainWindowFixture& fixture) {
    const HWND main = fixture.window().handle();
    return fixture.popupMenu([main] { ::SendMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, ' '); });
}

// The system menu has the entry, then a separator, just above "Close"; its command (with the
// low four bits the system may set) requests the settings, other system commands do not.
TEST_F(SettingsEntryTest, SystemMenuHasTheEntryAboveClose) {
    const HMENU menu = ::GetSystemMenu(window().handle(), FALSE);
    const std::vector<std::string> entries = test::entriesOf(menu);
    int close = -1;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (::GetMenuItemID(menu, i) == SC_CLOSE) {
            close = i;
        }
    }
    ASSERT_GE(close, 2);
    EXPECT_EQ(entries[static_cast<std::size_t>(close) - 2], kSettingsEntry);
    EXPECT_EQ(::GetMenuItemID(menu, close - 2), kSettingsSystemCommandId);
    EXPECT_EQ(entries[static_cast<std::size_t>(close) - 1], "-");

    const std::vector<std::string> shown = systemMenuShown(*this);
    ASSERT_EQ(shown.size(), entries.size());
    EXPECT_EQ(shown, entries);

    ::SendMessageA(window().handle(), WM_SYSCOMMAND, kSettingsSystemCommandId | 0x3, 0);
    EXPECT_EQ(settingsRequests, 1);
    ::SendMessageA(window().handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);  // no menu: nothing chosen
    EXPECT_EQ(settingsRequests, 1);
}

// The label's and the memo's context menus and Ctrl+S request the settings once each, whether
// or not scale commands stand above the entry; no scale command is requested.
TEST_F(SettingsEntryTest, MenusAndCtrlSRequestTheSettings) {
    const struct {
        const char* name;
        bool tare;
        bool zero;
        int entry;  // the settings entry's position among the chosen ones (separators skipped)
    } rows[] = {
        {"NothingOffered", false, false, 0},
        {"BothOffered", true, true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window().offerScaleCommands(row.tare, row.zero);
        settingsRequests = 0;
        rightClick(window().handle(), inLabel(), row.entry);
        EXPECT_EQ(settingsRequests, 1);
        rightClick(window().memo(), POINT{5, 5}, row.entry);
        EXPECT_EQ(settingsRequests, 2);
        window().showMemoText("Memo1");
        ::SetFocus(window().memo());
        pressWithControl(window().memo(), 'S');
        EXPECT_EQ(settingsRequests, 3);
        EXPECT_EQ(test::windowText(window().memo()), "Memo1");
        EXPECT_TRUE(chosen.empty());
    }
}

// The entries change neither the window's place and size nor its components, and add no
// menu bar.
TEST_F(SettingsEntryTest, LeavesTheWindowAsItWas) {
    const HWND main = window().handle();
    EXPECT_TRUE(test::sameRect(test::windowRect(main), RECT{301, 171, 301 + 327, 171 + 126}));
    const RECT memo = test::windowRect(window().memo());
    rightClick(main, inLabel());
    systemMenuShown(*this);
    pressWithControl(window().memo(), 'S');
    EXPECT_TRUE(test::sameRect(test::windowRect(main), RECT{301, 171, 301 + 327, 171 + 126}));
    EXPECT_TRUE(test::sameRect(test::windowRect(window().memo()), memo));
    EXPECT_EQ(::GetMenu(main), nullptr);
    EXPECT_EQ(::GetWindow(window().memo(), GW_HWNDNEXT), nullptr);  // the memo is the one child
}

// A window whose program asks for no settings ignores the entry.
TEST(SettingsEntryWithoutRequest, DoesNothing) {
    Win32WindowLayer layer;
    layer.start("tolvek1s", {});
    std::ostringstream overflow;
    TApplication application{layer.boxes(), overflow};
    const auto window = layer.makeWindow(application, WindowRequests{});
    const HWND main = static_cast<MainWindow&>(*window).handle();
    ::SendMessageA(main, WM_COMMAND, MAKEWPARAM(kSettingsCommandId, 1), 0);
    ::SendMessageA(main, WM_SYSCOMMAND, kSettingsSystemCommandId, 0);
    EXPECT_TRUE(::IsWindow(main));
}

}  // namespace
}  // namespace tolvek
