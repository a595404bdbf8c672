/*
 * Checks the error box and the message dialog on real windows, as the system reports them while
 * they are open. The calls that open a box return only after it has closed, so each test first
 * sets up a timer whose step runs inside the box's own message loop. The step answers false until
 * the box is there, then checks it, answers it as a user would and reports itself done. What must
 * hold after closing is checked once the blocking call returns. If the deadline passes, the second
 * callback ends the box so that the test cannot hang.
 */
#include "ui/win32/box_presenter_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/win32/message_dialog_win32.h"
#include "ui/win32/unique_window_win32.h"
#include "win32/ui/loop_steps_win32.h"

namespace tolvek {
namespace {

// A plain visible window of the test, standing for the program's main window.
UniqueWindow visibleWindow() {
    // Made the active window below, because the tests expect the activation to return to it once
    // the box has closed.
    UniqueWindow window(::CreateWindowExA(0, "STATIC", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                          10, 200, 100, nullptr, nullptr,
                                          ::GetModuleHandleA(nullptr), nullptr));
    ::SetActiveWindow(window.get());
    return window;
}

// Compares the margins on opposite sides of the primary screen. One pixel of difference is allowed
// because an odd remainder cannot be split: a window 301 wide on a screen of 1024 leaves 723, so
// 361 on the left and 362 on the right.
bool centredOnScreen(HWND window) {
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    return std::abs(frame.left - (screenWidth - frame.right)) <= 1 &&
           std::abs(frame.top - (screenHeight - frame.bottom)) <= 1;
}

// The system's message box with the stop icon, owned by the hidden application window;
// the other windows are disabled while it is open and enabled, and active, afterwards.
TEST(ErrorBox, IsTheSystemsStopBoxOwnedByTheApplicationWindow) {
    Win32BoxPresenter boxes;
    const UniqueWindow main = visibleWindow();
    // Declared before the steps, which hold it by reference: locals go in reverse order, so the
    // timer is stopped before anything it uses is gone.
    bool seen = false;
    const test::LoopSteps steps(
        [&] {
            // The timer can fire before the box exists; false means try again at the next tick.
            // Exactly one box also makes front() valid below.
            if (boxes.openBoxes().size() != 1) {
                return false;
            }
            const HWND box = boxes.openBoxes().front();
            EXPECT_EQ(test::windowText(box), "Tolvek1s");
            // 0xFFFF is the id the system's message box gives its text control.
            EXPECT_EQ(test::controlText(box, 0xFFFF), "File access denied.");
            EXPECT_EQ(::GetWindow(box, GW_OWNER), boxes.applicationWindow());
            EXPECT_FALSE(::IsWindowVisible(boxes.applicationWindow()));
            // setMainWindow was not called here, so this window is disabled as a whole like any
            // other; the next test shows the difference.
            EXPECT_FALSE(::IsWindowEnabled(main.get()));
            const HWND icon = test::childWithStyle(box, SS_TYPEMASK, SS_ICON);
            EXPECT_NE(icon, nullptr);
            // Handles can be compared directly because the system's stock icons are shared:
            // loading one again gives the same handle.
            EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(icon, STM_GETICON, 0, 0)),
                      ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND)));
            EXPECT_EQ(::GetDlgItem(box, IDCANCEL), nullptr);
            seen = true;
            ::PostMessageA(::GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 0);
            // True stops the timer, so the checks run once. The key was only posted, and the box's
            // loop handles it after this step has returned.
            return true;
        },
        [&] { boxes.closeAllBoxes(); });
    boxes.showErrorBox("File access denied.");
    // Without this, a call that returned without opening a box would pass with none of the step's
    // checks made.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_TRUE(::IsWindowEnabled(main.get()));
    EXPECT_EQ(::GetActiveWindow(), main.get());
}

// The main window stays enabled while a box is open, its controls disabled instead; when the
// box closes only what it disabled is enabled again.
TEST(ErrorBox, LeavesTheMainWindowEnabledWithItsControlsDisabled) {
    Win32BoxPresenter boxes;
    const UniqueWindow main = visibleWindow();
    const UniqueWindow other = visibleWindow();
    const auto control = [&main](DWORD extraStyle) {
        return ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | extraStyle, 0, 0, 50, 20,
                                 main.get(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    };
    const HWND enabledControl = control(0);
    // Disabled before the box opens, to catch a closing that simply enables every child.
    const HWND disabledControl = control(WS_DISABLED);
    // From here on this window is treated apart: it stays enabled and its children are disabled,
    // while `other` is still disabled whole.
    boxes.setMainWindow(main.get());
    bool seen = false;
    const test::LoopSteps steps(
        [&] {
            if (boxes.openBoxes().size() != 1) {
                return false;
            }
            EXPECT_TRUE(::IsWindowEnabled(main.get()));
            EXPECT_FALSE(::IsWindowEnabled(enabledControl));
            EXPECT_FALSE(::IsWindowEnabled(other.get()));
            seen = true;
            ::PostMessageA(::GetDlgItem(boxes.openBoxes().front(), IDOK), WM_KEYDOWN, VK_RETURN, 0);
            return true;
        },
        [&] { boxes.closeAllBoxes(); });
    boxes.showErrorBox("File access denied.");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(::IsWindowEnabled(enabledControl));
    EXPECT_FALSE(::IsWindowEnabled(disabledControl));
    EXPECT_TRUE(::IsWindowEnabled(other.get()));
}

TEST(MessageDialog, CaptionTextButtonFrameAndPlace) {
    Win32BoxPresenter boxes;
    const UniqueWindow main = visibleWindow();
    // Long enough to wrap at half the screen's width.
    std::string text;
    // Thirty times 20 characters gives 600, ending in a space that the control must also keep.
    for (int i = 0; i < 30; ++i) {
        text += "Configure o Arquivo ";
    }
    bool seen = false;
    const test::LoopSteps steps(
        [&] {
            if (boxes.openBoxes().size() != 1) {
                return false;
            }
            const HWND dialog = boxes.openBoxes().front();
            EXPECT_EQ(test::windowText(dialog), "Tolvek1s");
            EXPECT_EQ(::GetWindow(dialog, GW_OWNER), boxes.applicationWindow());
            EXPECT_FALSE(::IsWindowEnabled(main.get()));
            const LONG_PTR style = ::GetWindowLongPtrA(dialog, GWL_STYLE);
            EXPECT_EQ(style & WS_THICKFRAME, 0);  // fixed frame
            EXPECT_NE(style & WS_SYSMENU, 0);     // with its close box
            EXPECT_NE(::GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
            // Unlike the error box, this dialog shows no icon.
            EXPECT_EQ(test::childWithStyle(dialog, SS_TYPEMASK, SS_ICON), nullptr);
            EXPECT_TRUE(centredOnScreen(dialog));

            const HWND message = ::GetDlgItem(dialog, kMessageTextId);
            EXPECT_EQ(test::windowText(message), text);
            RECT textRect{};
            ::GetWindowRect(message, &textRect);
            EXPECT_LE(textRect.right - textRect.left, ::GetSystemMetrics(SM_CXSCREEN) / 2);
            const HFONT font = reinterpret_cast<HFONT>(::SendMessageA(message, WM_GETFONT, 0, 0));
            TEXTMETRICA metrics{};
            {
                // Text metrics depend on the font selected into the device context, so the
                // control's own font is given; the default one could have another line height.
                const WindowDc dc(message, font);
                ::GetTextMetricsA(dc.get(), &metrics);
            }
            // A single line would be only about one tmHeight high, so twice that proves a second
            // line.
            EXPECT_GE(textRect.bottom - textRect.top, 2 * metrics.tmHeight);  // wrapped
            NONCLIENTMETRICSA system{};
            // The system call reads the size to know which layout of the structure it is given,
            // and fails if it is not set.
            system.cbSize = sizeof system;
            ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0);
            LOGFONTA used{};
            ::GetObjectA(font, sizeof used, &used);
            // Face and height are compared, not handles, since equal fonts can be separate
            // objects.
            EXPECT_STREQ(used.lfFaceName, system.lfMessageFont.lfFaceName);
            EXPECT_EQ(used.lfHeight, system.lfMessageFont.lfHeight);

            const HWND ok = ::GetDlgItem(dialog, IDOK);
            EXPECT_EQ(test::windowText(ok), "OK");
            // Button types are numbers within the masked bits, not separate flags, so the whole
            // field is compared.
            EXPECT_EQ(::GetWindowLongPtrA(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
            // The low word holds the default button's id; the high word only tells that there is
            // one.
            EXPECT_EQ(LOWORD(::SendMessageA(dialog, DM_GETDEFID, 0, 0)), IDOK);
            seen = true;
            ::PostMessageA(ok, WM_KEYDOWN, VK_RETURN, 0);
            return true;
        },
        [&] { boxes.closeAllBoxes(); });
    boxes.showMessageDialog(text);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_TRUE(::IsWindowEnabled(main.get()));
    EXPECT_EQ(::GetActiveWindow(), main.get());
}

// Enter answers OK, Esc and the close box cancel; ended without an answer it returns 0.
TEST(MessageDialog, EnterEscCloseBoxAndEndingWithoutAnswer) {
    const struct {
        const char* name;
        std::function<void(HWND)> act;
        int result;
    } cases[] = {
        {"Enter",
         [](HWND dialog) { ::PostMessageA(::GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_RETURN, 0); },
         IDOK},
        {"Esc",
         [](HWND dialog) { ::PostMessageA(::GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); },
         IDCANCEL},
        {"CloseBox", [](HWND dialog) { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
         IDCANCEL},
        {"NoAnswer", [](HWND dialog) { ::EndDialog(dialog, 0); }, 0},
    };
    for (const auto& c : cases) {
        HWND opened = nullptr;
        // Made anew for each case and gone at the end of the pass, as only one may exist per
        // thread at a time.
        const test::LoopSteps steps(
            [&] {
                // The callback hands over the window while it may still be hidden; acting waits
                // until the user could see it.
                if (opened == nullptr || !::IsWindowVisible(opened)) {
                    return false;
                }
                c.act(opened);
                return true;
            },
            [&] { ::EndDialog(opened, -2); });
        // Runs the dialog directly, without owner or presenter. A case that times out is ended
        // with -2, which no case expects, so it fails here by name too.
        EXPECT_EQ(runMessageDialog(nullptr, "Tolvek1s", [&](HWND dialog) { opened = dialog; }),
                  c.result)
            << c.name;
    }
}

}  // namespace
}  // namespace tolvek
