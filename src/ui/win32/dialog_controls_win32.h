#pragma once
// Reading and filling a dialog's controls with the program's bytes, through the ANSI calls
// (the system's code page shows them, as in the main window's memo). A failed fill is a
// Failure naming the message that was refused.
//
// textOf          a window's text as bytes
// setText         sets a window's text to bytes
// addEntry        appends an entry to a combo box's list
// chosenEntry     the index of a combo box's chosen entry, or -1 for none
// chooseEntry     chooses an entry by index (-1: none), without notifications
// isChecked       whether a check box is checked; setChecked checks or clears it
// widenDropList   lets a combo box's drop-down list be as wide as its longest entry

#include <string>
#include <string_view>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

std::string textOf(HWND window);

void setText(HWND window, const std::string& bytes);

void addEntry(HWND comboBox, const std::string& bytes);

int chosenEntry(HWND comboBox);

void chooseEntry(HWND comboBox, int index);

bool isChecked(HWND checkBox);

void setChecked(HWND checkBox, bool checked);

void widenDropList(HWND comboBox);

}  // namespace tolvek
