/*
 * Fills a menu with editing commands whose enabled state is read from an edit control, and later
 * carries out the one chosen. The state is sampled while the entries are appended, so the menu
 * describes the control as it was at that moment. Since the ids are themselves window messages,
 * running a command is mostly sending its id back to the control.
 */
#include "ui/win32/memo_menu_win32.h"

#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

// Each entry's id is the message that does its work, as in the control's own menu.
constexpr UINT kUndoId = WM_UNDO;
constexpr UINT kCutId = WM_CUT;
constexpr UINT kCopyId = WM_COPY;
constexpr UINT kPasteId = WM_PASTE;
constexpr UINT kDeleteId = WM_CLEAR;
constexpr UINT kSelectAllId = EM_SETSEL;

void append(HMENU menu, UINT flags, UINT id, const char* text) {
    if (!::AppendMenuA(menu, flags, id, text)) {
        // Entries appended before the failure stay in the menu.
        throw failureOf("AppendMenuA", ::GetLastError());
    }
}

UINT enabledIf(bool enabled) {
    return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED);
}

}  // namespace

void appendEditCommands(HMENU menu, HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    const bool selected = start != end;
    const bool readOnly = (::GetWindowLongPtrA(edit, GWL_STYLE) & ES_READONLY) != 0;
    const auto length = static_cast<DWORD>(::GetWindowTextLengthA(edit));

    append(menu, enabledIf(!readOnly && ::SendMessageA(edit, EM_CANUNDO, 0, 0) != 0), kUndoId,
           "&Undo");
    append(menu, MF_SEPARATOR, 0, nullptr);
    append(menu, enabledIf(!readOnly && selected), kCutId, "Cu&t");
    append(menu, enabledIf(selected), kCopyId, "&Copy");
    append(menu, enabledIf(!readOnly && ::IsClipboardFormatAvailable(CF_TEXT)), kPasteId, "&Paste");
    append(menu, enabledIf(!readOnly && selected), kDeleteId, "&Delete");
    append(menu, MF_SEPARATOR, 0, nullptr);
    // Greyed when the selection already covers everything: with 12 characters, 0 to 12 is greyed
    // and 3 to 12 is enabled. An empty control gives 0 to 0 and is greyed too.
    append(menu, enabledIf(start != 0 || end != length), kSelectAllId, "Select &All");
}

bool runEditCommand(HWND edit, UINT id) {
    switch (id) {
        // Needs its own case because this message takes a range: 0 and -1 select all, whereas the
        // zeros sent below would only move the caret to the start.
        case kSelectAllId:
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
            return true;
        case kUndoId:
        case kCutId:
        case kCopyId:
        case kPasteId:
        case kDeleteId:
            ::SendMessageA(edit, id, 0, 0);
            return true;
        default:
            return false;
    }
}

}  // namespace tolvek
