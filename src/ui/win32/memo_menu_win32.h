#pragma once
// The memo's edit entries on Win32, as the EDIT control's own context menu shows them: "&Undo",
// a separator, "Cu&t", "&Copy", "&Paste", "&Delete", a separator, "Select &All", each enabled as
// the control enables it. They are built here because the control's own menu takes no entries
// from outside: the memo's menu with the scale commands on top is made of these.
//
// appendEditCommands  appends the entries for the control's present text, selection, undo
//                     state and clipboard; a Failure naming AppendMenuA when it cannot
// runEditCommand      does what the chosen entry does to the control; false for an id that is
//                     not one of its entries

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

void appendEditCommands(HMENU menu, HWND edit);

bool runEditCommand(HWND edit, UINT id);

}  // namespace tolvek
