/*
 * Offers one command in two places under two ids: appended to ordinary menus, and inserted above
 * Close in the system menu. Both places show the same text, and a call the system refuses is
 * thrown as a Failure.
 */
#include "ui/win32/settings_menu_win32.h"

#include <string>

#include "app/settings_dialog_texts.h"
#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

const std::string kEntryText = std::string(settings_dialog::kMenuEntry) + "\tCtrl+S";

// Inserts a menu item above the item whose command is `before`.
void insertAbove(HMENU menu, UINT before, MENUITEMINFOA item) {
    item.cbSize = sizeof item;
    if (!::InsertMenuItemA(menu, before, FALSE, &item)) {
        throw failureOf("InsertMenuItemA", ::GetLastError());
    }
}

}  // namespace

void appendSettingsEntry(HMENU menu) {
    if (!::AppendMenuA(menu, MF_STRING, kSettingsCommandId, kEntryText.c_str())) {
        throw failureOf("AppendMenuA", ::GetLastError());
    }
}

void addSettingsToSystemMenu(HWND window) {
    // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
    // put the default menu back.
    const HMENU menu = ::GetSystemMenu(window, FALSE);
    if (menu == nullptr) {
        throw failureOf("GetSystemMenu", ::GetLastError());
    }
    std::string text = kEntryText;
    MENUITEMINFOA entry{};
    entry.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    entry.fType = MFT_STRING;
    entry.wID = kSettingsSystemCommandId;
    entry.dwTypeData = text.data();
    // Each insertion lands directly above Close, so the entry must go first: the result reads
    // entry, separator, Close.
    insertAbove(menu, SC_CLOSE, entry);
    MENUITEMINFOA separator{};
    separator.fMask = MIIM_FTYPE;
    separator.fType = MFT_SEPARATOR;
    insertAbove(menu, SC_CLOSE, separator);
}

bool isSettingsSystemCommand(WPARAM wParam) {
    // The mask drops the low four bits, so 0x7113 still matches 0x7110.
    return (wParam & 0xFFF0) == kSettingsSystemCommandId;
}

ACCEL settingsKey() {
    return ACCEL{FVIRTKEY | FCONTROL, 'S', kSettingsCommandId};
}

}  // namespace tolvek
