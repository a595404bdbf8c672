#pragma once
// The main window made by the Win32 window layer, shown, with its requests recorded (scale
// commands, settings), and what a user does to it: keys with Ctrl held, pressed through the
// layer's own message loop, and right-clicks whose menus are read and chosen from while their
// own modal loop runs. Plus look-ups on menus and window rectangles.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/win32_window_layer.h"
#include "win32/ui/loop_steps_win32.h"

namespace tolvek::test {

// The popup menu of this thread open now, or null.
inline HWND openPopupMenu() {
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
inline std::vector<std::string> entriesOf(HMENU menu) {
    std::vector<std::string> entries;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        const int length =
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        entries.push_back(length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "-");
    }
    return entries;
}

inline RECT windowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

inline bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class MainWindowFixture : public ::testing::Test {
  public:
    MainWindowFixture() {
        layer.start("tolvek1s", {});
        window_ = layer.makeWindow(application,
                                   WindowRequests{{},
                                                  {},
                                                  [this](ScaleCommand c) { chosen.push_back(c); },
                                                  [this] { ++settingsRequests; }});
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
            const LoopSteps steps([&handled] { return handled = true; },
                                  [&handled] { handled = true; });
            layer.runLoop([&handled] { return handled; });
        }
        keys[VK_CONTROL] = control;
        ::SetKeyboardState(keys);
    }

    // What `open` opens as a popup menu (sent, so it returns once the menu has closed): the
    // menu's entries, read while it is open; then `choose` picks an entry by its position, or
    // none with -1. Empty when no menu opened.
    template <typename Open>
    std::vector<std::string> popupMenu(Open open, int choose = -1) {
        std::vector<std::string> entries;
        const LoopSteps steps(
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
        open();
        return entries;
    }

    // What a right-click (button released at `client`, in `target`'s client area) opens.
    std::vector<std::string> rightClick(HWND target, POINT client, int choose = -1) {
        return popupMenu(
            [&] {
                ::SendMessageA(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
                ::SendMessageA(target, WM_RBUTTONUP, 0, MAKELPARAM(client.x, client.y));
            },
            choose);
    }
    static POINT inLabel() { return POINT{10, 10}; }

    Win32WindowLayer layer;
    std::ostringstream overflow;
    TApplication application{layer.boxes(), overflow};
    std::unique_ptr<ProgramWindow> window_;
    std::vector<ScaleCommand> chosen;
    int settingsRequests = 0;
};

}  // namespace tolvek::test
