#pragma once
// "Settings..." as the main window offers it on Win32: the entry "&Settings...\tCtrl+S" in its
// menus, its WM_COMMAND id (menus and the key Ctrl+S) and its id in the system menu, where
// WM_SYSCOMMAND brings it (ids there are multiples of 16 below 0xF000: the system uses the low
// four bits).
//
// appendSettingsEntry      appends the entry to a menu; a Failure naming AppendMenuA
// addSettingsToSystemMenu  inserts the entry, then a separator, above "Close" in the window's
//                          system menu; a Failure naming the call that failed
// isSettingsSystemCommand  whether a WM_SYSCOMMAND's wParam is the entry's
// settingsKey              Ctrl+S, for the window's shortcut keys

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

inline constexpr UINT kSettingsCommandId = 0x7103;        // after tare's and zero's
inline constexpr UINT kSettingsSystemCommandId = 0x7110;  // below SC_SIZE (0xF000)

void appendSettingsEntry(HMENU menu);

void addSettingsToSystemMenu(HWND window);

bool isSettingsSystemCommand(WPARAM wParam);

ACCEL settingsKey();

}  // namespace tolvek
