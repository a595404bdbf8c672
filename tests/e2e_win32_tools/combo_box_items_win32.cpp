// Prints the combo boxes of another program's top-level window, so that the setup program's
// tests can read its port page under Wine:
//   combo_box_items TITLE
// For each combo box, in the order the window made them, a line "combo INDEX TEXT" (the index
// of the selected item, -1 for none, and the text its edit field shows), then a line
// "item TEXT" for each of its items, in list order; all in UTF-8. Windows carries these
// messages between processes. Exit code 0; 1 with the failed call named on standard error.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

BOOL CALLBACK addComboBox(HWND window, LPARAM boxes) {
    wchar_t className[16] = {};
    if (::GetClassNameW(window, className, 16) > 0 && ::lstrcmpiW(className, L"ComboBox") == 0) {
        reinterpret_cast<std::vector<HWND>*>(boxes)->push_back(window);
    }
    return TRUE;
}

std::wstring itemText(HWND box, WPARAM index) {
    const LRESULT length = ::SendMessageW(box, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        ::SendMessageW(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
    return text;
}

// What the box's edit field shows (WM_GETTEXT is sent: GetWindowText would not ask another
// process's control).
std::wstring editText(HWND box) {
    const LRESULT length = ::SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        ::SendMessageW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: combo_box_items TITLE\n", stderr);
        return 2;
    }
    const HWND window = ::FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "FindWindowA found no window titled \"%s\" (%lu)\n", argv[1],
                     ::GetLastError());
        return 1;
    }
    std::vector<HWND> boxes;
    ::EnumChildWindows(window, addComboBox, reinterpret_cast<LPARAM>(&boxes));
    for (const HWND box : boxes) {
        const LRESULT selected = ::SendMessageW(box, CB_GETCURSEL, 0, 0);
        std::printf("combo %ld %s\n", static_cast<long>(selected), utf8(editText(box)).c_str());
        const LRESULT count = ::SendMessageW(box, CB_GETCOUNT, 0, 0);
        for (LRESULT index = 0; index < count; ++index) {
            std::printf("item %s\n", utf8(itemText(box, static_cast<WPARAM>(index))).c_str());
        }
    }
    return 0;
}
