#pragma once
// The message dialog on Win32: a modal dialog built in memory, captioned "Tolvek1s", with no
// icon, a fixed frame with a close box, the text in the system's message font wrapped at
// half the screen's width, and one OK button that is both the default (Enter) and the cancel
// button (Esc); the close box dismisses it too. The dialog is sized to fit the text and the
// button, and its frame is centred on the screen.
//
// runMessageDialog: shows the dialog owned by `owner` and runs its modal loop (ticks keep
//   coming in it); `opened` gets the dialog's window as soon as it exists. Returns IDOK or
//   IDCANCEL when the user answered, 0 when it was ended without an answer (EndDialog with 0).

#include <functional>
#include <string>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

inline constexpr int kMessageTextId = 0xFFFF;  // the text's control, as in the system's boxes

int runMessageDialog(HWND owner, const std::string& text, const std::function<void(HWND)>& opened);

}  // namespace tolvek
