#pragma once
// Keyboard shortcuts of a top-level window, applied by the message loop.
//
// shortcutTable        the table of `keys`; a Failure naming CreateAcceleratorTableA when it
//                      cannot
// setShortcutKeys      makes `keys` the shortcuts of `window` (null: none); the caller keeps the
//                      table, and removes it (null) before the window or the table goes
// translateShortcutKey when `message` is a key for a window whose top-level window has
//                      shortcuts, turns a shortcut into WM_COMMAND to that top-level window (id
//                      in the low word, 1 in the high word) and says true: the loop must then
//                      neither translate nor dispatch it

#include <vector>

#include "platform/win32/windows_api_win32.h"
#include "ui/win32/unique_menu_win32.h"

namespace tolvek {

UniqueAccelerators shortcutTable(std::vector<ACCEL> keys);

void setShortcutKeys(HWND window, HACCEL keys);

bool translateShortcutKey(MSG& message);

}  // namespace tolvek
