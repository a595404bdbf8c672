// The main window's scale commands on Win32 under Wine: the window made by the Win32 window
// layer, shown, its scale command requests recorded. Keys go through the layer's own message
// loop with Ctrl held in the thread's keyboard state; menus are read and chosen from while
// their own modal loop runs.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/scale_command_menu_win32.h"
#include "ui/win32/win32_window_layer.h"
#include "win32/ui/loop_steps_win32.h"

namespace tolvek {

// Failures name the command.
static void PrintTo(ScaleCommand command, std::ostream* out) {
    *out << scaleCommandName(command);
}

namespace {

const std::string kTareEntry = "Tare\tCtrl+T";
const std::string kZeroEntry = "Zero\tCtrl+0";

// The popup menu of this thread open now, or null.
HWND openPopupMenu() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            char className[16] = {};
            ::GetClassNameA(window, className, sizeof className);
            if (::IsWindowVisible(window) && std::string(className) == "#32768") {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A menu's entries as shown, "-" for a separator.
std::vector<std::string> entriesOf(HMENU menu) {
    std::vector<std::string> entries;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        const int length =
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        entries.push_back(length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "-");
    }
    return entries;
}

RECT windowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ScaleCommandWindowTest : public ::testing::Test {
  protected:
    ScaleCommandWindowTest() {
        layer.start("tolvek1s", {});
        window_ = layer.makeWindow(
            application, WindowRequests{{}, {}, [this](ScaleCommand c) { chosen.push_back(c); }});
        window().showAtStart(ShowMode::Normal);
    }

    MainWindow& window() { return static_cast<MainWindow&>(*window_); }

    // Posts a key press with Ctrl held to `target` and runs the layer's message loop until
    // what was posted has been handled (a timer's message comes only once the queue is
    // empty).
    void pressWithControl(HWND target, WPARAM key) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        const BYTE control = keys[VK_CONTROL];
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        ::PostMessageA(target, WM_KEYDOWN, key, 1);
        ::PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
        bool handled = false;
        {
            const test::LoopSteps steps([&handled] { return handled = true; },
                                        [&handled] { handled = true; });
            layer.runLoop([&handled] { return handled; });
        }
        keys[VK_CONTROL] = control;
        ::SetKeyboardState(keys);
    }

    // What a right-click (button released at `client`, in `target`'s client area) opens:
    // the menu's entries, read while it is open; then `choose` picks an entry by its
    // position, or none with -1. Empty when no menu opened.
    std::vector<std::string> rightClick(HWND target, POINT client, int choose = -1) {
        std::vector<std::string> entries;
        const test::LoopSteps steps(
            [&] {
                const HWND popup = openPopupMenu();
                if (popup == nullptr) {
                    return false;
                }
                entries =
                    entriesOf(reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0)));
                if (choose < 0) {
                    ::EndMenu();
                    return true;
                }
                for (int i = 0; i <= choose; ++i) {
                    ::PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 1);
                }
                ::PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 1);
                return true;
            },
            [] { ::EndMenu(); });
        ::SendMessageA(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
        ::SendMessageA(target, WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        return entries;
    }
    static POINT inLabel() { return POINT{10, 10}; }

    Win32WindowLayer layer;
    std::ostringstream overflow;
    TApplication application{layer.boxes(), overflow};
    std::unique_ptr<ProgramWindow> window_;
    std::vector<ScaleCommand> chosen;
};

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

// A right-click on the label offers the commands alone, one in the memo its edit menu with
// them on top; choosing an entry requests it once.
TEST_F(ScaleCommandWindowTest, ContextMenusOfferTheCommands) {
    const HWND memo = window().memo();
    const std::vector<std::string> editMenu = rightClick(memo, POINT{5, 5});
    ASSERT_FALSE(editMenu.empty());
    EXPECT_EQ(editMenu.front(), "&Undo");

    window().offerScaleCommands(false, true);
    EXPECT_EQ(rightClick(window().handle(), inLabel()), std::vector{kZeroEntry});
    EXPECT_EQ(rightClick(window().handle(), inLabel(), 0), std::vector{kZeroEntry});
    EXPECT_EQ(chosen, std::vector{ScaleCommand::Zero});

    window().offerScaleCommands(true, true);
    std::vector<std::string> memoMenu{kTareEntry, kZeroEntry, "-"};
    memoMenu.insert(memoMenu.end(), editMenu.begin(), editMenu.end());
    chosen.clear();
    EXPECT_EQ(rightClick(memo, POINT{5, 5}, 0), memoMenu);
    EXPECT_EQ(chosen, std::vector{ScaleCommand::Tare});
    // From the keyboard (the Menu key, Shift+F10) the same menu.
    std::vector<std::string> fromKeyboard;
    {
        const test::LoopSteps steps(
            [&] {
                const HWND popup = openPopupMenu();
                if (popup != nullptr) {
                    fromKeyboard = entriesOf(
                        reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0)));
                    ::EndMenu();
                }
                return popup != nullptr;
            },
            [] { ::EndMenu(); });
        ::SendMessageA(memo, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo), -1);
    }
    EXPECT_EQ(fromKeyboard, memoMenu);
}

// Without an offer the window has no menu of its own and the memo's is the control's.
TEST_F(ScaleCommandWindowTest, NothingOfferedLeavesTheMenusAsTheyWere) {
    const std::vector<std::string> editMenu = rightClick(window().memo(), POINT{5, 5});
    EXPECT_FALSE(editMenu.empty());
    for (const char* name : {"NeverOffered", "OfferedNeither"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "OfferedNeither") {
            window().offerScaleCommands(true, true);
            window().offerScaleCommands(false, false);
        }
        EXPECT_TRUE(rightClick(window().handle(), inLabel()).empty());
        EXPECT_EQ(rightClick(window().memo(), POINT{5, 5}), editMenu);
        EXPECT_TRUE(chosen.empty());
    }
}

// Offering the commands adds no menu bar and no control, and moves and resizes nothing.
TEST_F(ScaleCommandWindowTest, OfferingChangesNeitherSizeNorComponents) {
    const HWND main = window().handle();
    const RECT outer = windowRect(main);
    const RECT memo = windowRect(window().memo());
    const RECT label = window().labelBounds();
    EXPECT_TRUE(outer == (RECT{301, 171, 301 + 327, 171 + 126}));

    window().offerScaleCommands(true, true);
    rightClick(main, inLabel());

    EXPECT_TRUE(windowRect(main) == outer);
    EXPECT_TRUE(windowRect(window().memo()) == memo);
    EXPECT_TRUE(window().labelBounds() == label);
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
