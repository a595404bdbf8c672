// The main window's scale commands on Win32 under Wine: the window made by the Win32 window
// layer, shown, its scale command requests recorded. Keys go through the layer's own message
// loop with Ctrl held in the thread's keyboard state; menus are read and chosen from while
// their own modal loop runs.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/win32/scale_command_menu_win32.h"
#include "ui/win32/unique_window_win32.h"
#include "win32/ui/loop_steps_win32.h"
#include "win32/ui/main_window_fixture_win32.h"

namespace tolvek {

// Failures name the command.
static void PrintTo(ScaleCommand command, std::ostream* out) {
    *out << scaleCommandName(command);
}

namespace {

using ScaleCommandWindowTest = test::MainWindowFixture;

const std::string kTareEntry = "Tare\tCtrl+T";
const std::string kZeroEntry = "Zero\tCtrl+0";
const std::string kSettingsEntry = "&Settings...\tCtrl+S";

// The EDIT control's own context menu, from a control of the test's.
std::vector<std::string> controlsOwnEditMenu(test::MainWindowFixture& fixture) {
    const UniqueWindow edit(::CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 30,
                                              nullptr, nullptr, ::GetModuleHandleA(nullptr),
                                              nullptr));
    return fixture.rightClick(edit.get(), POINT{5, 5});
}

// Each offered command's key, pressed with the memo focused, and its WM_COMMAND request it
// once and leave the memo's text alone; a command not offered is requested by neither.
TEST_F(ScaleCommandWindowTest, OfferedKeysAndCommandsRequestTheirCommand) {
    const struct {
        const char* name;
        bool tare;
        bool zero;
    } rows[] = {
        {"Both", true, true},
        {"TareOnly", true, false},
        {"ZeroOnly", false, true},
        {"Neither", false, false},
    };
    const HWND memo = window().memo();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window().offerScaleCommands(row.tare, row.zero);
        window().showMemoText("Memo1");
        ::SetFocus(memo);
        const std::vector<ScaleCommand> none;

        chosen.clear();
        pressWithControl(memo, 'T');
        EXPECT_EQ(chosen, row.tare ? std::vector{ScaleCommand::Tare} : none);
        chosen.clear();
        pressWithControl(memo, '0');
        EXPECT_EQ(chosen, row.zero ? std::vector{ScaleCommand::Zero} : none);
        EXPECT_EQ(test::windowText(memo), "Memo1");

        chosen.clear();
        ::SendMessageA(window().handle(), WM_COMMAND, MAKEWPARAM(kTareCommandId, 0), 0);
        ::SendMessageA(window().handle(), WM_COMMAND, MAKEWPARAM(kZeroCommandId, 1), 0);
        std::vector<ScaleCommand> expected;
        if (row.tare) {
            expected.push_back(ScaleCommand::Tare);
        }
        if (row.zero) {
            expected.push_back(ScaleCommand::Zero);
        }
        EXPECT_EQ(chosen, expected);
    }
}

// A right-click on the label offers the commands above "Settings...", one in the memo its edit
// menu (the control's own entries) with them on top; choosing an entry requests it once.
TEST_F(ScaleCommandWindowTest, ContextMenusOfferTheCommands) {
    const std::vector<std::string> editMenu = controlsOwnEditMenu(*this);
    ASSERT_FALSE(editMenu.empty());
    EXPECT_EQ(editMenu.front(), "&Undo");
    const HWND memo = window().memo();

    window().offerScaleCommands(false, true);
    const std::vector<std::string> zeroMenu{kZeroEntry, "-", kSettingsEntry};
    EXPECT_EQ(rightClick(window().handle(), inLabel()), zeroMenu);
    EXPECT_EQ(rightClick(window().handle(), inLabel(), 0), zeroMenu);
    EXPECT_EQ(chosen, std::vector{ScaleCommand::Zero});

    window().offerScaleCommands(true, true);
    std::vector<std::string> memoMenu{kTareEntry, kZeroEntry, "-", kSettingsEntry, "-"};
    memoMenu.insert(memoMenu.end(), editMenu.begin(), editMenu.end());
    chosen.clear();
    EXPECT_EQ(rightClick(memo, POINT{5, 5}, 0), memoMenu);
    EXPECT_EQ(chosen, std::vector{ScaleCommand::Tare});
    // From the keyboard (the Menu key, Shift+F10) the same menu.
    EXPECT_EQ(popupMenu([memo] {
                  ::SendMessageA(memo, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo), -1);
              }),
              memoMenu);
    EXPECT_EQ(settingsRequests, 0);
}

// Without an offer, or after one of neither, the menus hold "Settings..." alone above the
// memo's edit entries, and no scale command is requested.
TEST_F(ScaleCommandWindowTest, NothingOfferedLeavesSettingsAlone) {
    std::vector<std::string> memoMenu{kSettingsEntry, "-"};
    const std::vector<std::string> editMenu = controlsOwnEditMenu(*this);
    memoMenu.insert(memoMenu.end(), editMenu.begin(), editMenu.end());
    for (const char* name : {"NeverOffered", "OfferedNeither"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "OfferedNeither") {
            window().offerScaleCommands(true, true);
            window().offerScaleCommands(false, false);
        }
        EXPECT_EQ(rightClick(window().handle(), inLabel()), std::vector{kSettingsEntry});
        EXPECT_EQ(rightClick(window().memo(), POINT{5, 5}), memoMenu);
        EXPECT_TRUE(chosen.empty());
    }
}

// Offering the commands adds no menu bar and no control, and moves and resizes nothing.
TEST_F(ScaleCommandWindowTest, OfferingChangesNeitherSizeNorComponents) {
    const HWND main = window().handle();
    const RECT outer = test::windowRect(main);
    const RECT memo = test::windowRect(window().memo());
    const RECT label = window().labelBounds();
    EXPECT_TRUE(test::sameRect(outer, RECT{301, 171, 301 + 327, 171 + 126}));

    window().offerScaleCommands(true, true);
    rightClick(main, inLabel());

    EXPECT_TRUE(test::sameRect(test::windowRect(main), outer));
    EXPECT_TRUE(test::sameRect(test::windowRect(window().memo()), memo));
    EXPECT_TRUE(test::sameRect(window().labelBounds(), label));
    EXPECT_EQ(::GetMenu(main), nullptr);
    int children = 0;
    ::EnumChildWindows(
        main,
        [](HWND, LPARAM count) -> BOOL {
            ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    EXPECT_EQ(children, 1);
}

}  // namespace
}  // namespace tolvek
