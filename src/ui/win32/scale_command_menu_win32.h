#pragma once
// The scale commands as the main window offers them on Win32: their WM_COMMAND ids, the popup
// menu entries "Tare\tCtrl+T" and "Zero\tCtrl+0", and those shortcut keys.
//
// OfferedCommands    which commands are offered; commandOf() maps an offered command's id
// newPopupMenu()     an empty popup menu; a Failure naming CreatePopupMenu when it cannot
// appendScaleCommands appends the offered entries (tare first) to a menu
// appendSeparator    appends a separator to a menu
// scaleCommandKeys() Ctrl+T for tare, Ctrl+0 (and Ctrl with the keypad's 0) for zero, for the
//                    offered ones, as entries of a shortcut table

#include <optional>
#include <vector>

#include "platform/win32/windows_api_win32.h"
#include "scale/scale_commands.h"
#include "ui/win32/unique_menu_win32.h"

namespace tolvek {

// Far from the memo's control id and from the edit menu's entries (the messages' numbers).
inline constexpr UINT kTareCommandId = 0x7101;
inline constexpr UINT kZeroCommandId = 0x7102;

struct OfferedCommands {
    bool tare = false;
    bool zero = false;

    bool any() const { return tare || zero; }
    std::optional<ScaleCommand> commandOf(UINT id) const;
};

UniqueMenu newPopupMenu();

void appendScaleCommands(HMENU menu, OfferedCommands offered);

void appendSeparator(HMENU menu);

std::vector<ACCEL> scaleCommandKeys(OfferedCommands offered);

}  // namespace tolvek
