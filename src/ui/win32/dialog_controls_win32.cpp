/*
 * Moves byte strings, a list choice and a check mark in and out of a dialog's controls. Every
 * function works on the handle it is given and keeps nothing between calls. setText and addEntry
 * throw when the system refuses the text.
 */
#include "ui/win32/dialog_controls_win32.h"

#include <algorithm>

#include "ui/win32/unique_window_win32.h"
#include "ui/win32/window_class_win32.h"

namespace tolvek {

std::string textOf(HWND window) {
    // One byte more than the length, for the null GetWindowTextA writes. The announced length may
    // be too large, so the resize below cuts to the count really copied.
    std::string bytes(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
    const int length = ::GetWindowTextA(window, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return bytes;
}

void setText(HWND window, const std::string& bytes) {
    if (!::SetWindowTextA(window, bytes.c_str())) {
        throw failureOf("SetWindowTextA", ::GetLastError());
    }
}

void addEntry(HWND comboBox, const std::string& bytes) {
    const LRESULT added =
        ::SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bytes.c_str()));
    if (added == CB_ERR || added == CB_ERRSPACE) {
        throw failureOf("SendMessageA(CB_ADDSTRING)", ::GetLastError());
    }
}

int chosenEntry(HWND comboBox) {
    const LRESULT chosen = ::SendMessageA(comboBox, CB_GETCURSEL, 0, 0);
    return chosen == CB_ERR ? -1 : static_cast<int>(chosen);
}

void chooseEntry(HWND comboBox, int index) {
    ::SendMessageA(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool isChecked(HWND checkBox) {
    return ::SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void setChecked(HWND checkBox, bool checked) {
    ::SendMessageA(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void widenDropList(HWND comboBox) {
    RECT closed{};
    ::GetWindowRect(comboBox, &closed);
    // Starting from the closed box's width keeps the list from becoming narrower than the box.
    int widest = closed.right - closed.left;
    const auto font = reinterpret_cast<HGDIOBJ>(::SendMessageA(comboBox, WM_GETFONT, 0, 0));
    // Measured in the combo box's own font, as another font would give other widths.
    const WindowDc dc(comboBox, font);
    const int count = static_cast<int>(::SendMessageA(comboBox, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = ::SendMessageA(comboBox, CB_GETLBTEXTLEN, i, 0);
        if (length == CB_ERR) {
            continue;
        }
        std::string entry(static_cast<std::size_t>(length) + 1, '\0');
        ::SendMessageA(comboBox, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc.get(), entry.c_str(), static_cast<int>(length), &extent);
        // Text, scroll bar, both edges and 8 pixels to spare: 200 for the text, 17 for the bar and
        // 2 for an edge make 229.
        widest = std::max(widest, static_cast<int>(extent.cx) + ::GetSystemMetrics(SM_CXVSCROLL) +
                                      2 * ::GetSystemMetrics(SM_CXEDGE) + 8);
    }
    ::SendMessageA(comboBox, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest), 0);
}

}  // namespace tolvek
