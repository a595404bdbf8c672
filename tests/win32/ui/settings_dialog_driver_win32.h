#pragma once
// Drives the Win32 settings dialog from inside its own modal loop, one step per turn of a thread
// timer (test::LoopSteps): keys are posted to the focused control, where the dialog loop's
// IsDialogMessage takes them as typed (Tab, Enter, Esc, Alt+letter as WM_SYSCHAR, arrows);
// characters are posted as WM_CHAR, as TranslateMessage would make them.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_dialog_texts.h"
#include "app/window_layer.h"
#include "ui/win32/dialog_controls_win32.h"
#include "win32/ui/loop_steps_win32.h"
#include "win32/ui/main_window_fixture_win32.h"

namespace tolvek::test {

using Step = std::function<bool(HWND dialog)>;

// Runs the layer's settings dialog over `session` and does `steps` in it in turn, each until
// it says it is done; then waits for the dialog to close. Past the deadline the dialog is
// closed (and the test fails).
inline bool runDialog(WindowLayer& layer, SettingsSession& session, std::vector<Step> steps) {
    std::size_t next = 0;
    const LoopSteps driver(
        [&] {
            const HWND dialog = threadWindowTitled(settings_dialog::kTitle);
            if (next == steps.size()) {
                return dialog == nullptr;
            }
            if (dialog != nullptr && steps[next](dialog)) {
                ++next;
            }
            return false;
        },
        [] {
            if (const HWND dialog = threadWindowTitled(settings_dialog::kTitle)) {
                ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
        });
    return layer.runSettingsDialog(session);
}

// The control that has the focus: a combo box's own edit counts as the combo box.
inline HWND focusedControl() {
    const HWND focus = ::GetFocus();
    char className[16] = {};
    const HWND parent = ::GetParent(focus);
    ::GetClassNameA(parent, className, sizeof className);
    return std::string(className) == "ComboBox" ? parent : focus;
}

inline void press(WPARAM key) {
    const HWND focus = ::GetFocus();
    ::PostMessageA(focus, WM_KEYDOWN, key, 1);
    ::PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

// Alt with a letter, as TranslateMessage hands it on.
inline void pressAlt(char letter) {
    ::PostMessageA(::GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(letter), 1 << 29);
}

inline void type(std::string_view text) {
    const HWND focus = ::GetFocus();
    for (const char c : text) {
        ::PostMessageA(focus, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
}

inline Step act(std::function<void(HWND)> action) {
    return [action = std::move(action)](HWND dialog) {
        action(dialog);
        return true;
    };
}

// A step that waits for the control `id` to have the focus.
inline Step focusOn(int id) {
    return [id](HWND dialog) { return focusedControl() == ::GetDlgItem(dialog, id); };
}

inline Step textIs(int id, std::string text) {
    return [id, text = std::move(text)](HWND dialog) { return controlText(dialog, id) == text; };
}

}  // namespace tolvek::test
