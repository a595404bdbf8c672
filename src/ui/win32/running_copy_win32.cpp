/*
 * Marks a main window with a number for its folder and finds such a window again by class name and
 * mark. The mark is a window property, which a subclass procedure takes off at WM_NCDESTROY. The
 * search enumerates the top-level windows again and again until one matches or the deadline
 * passes, and it blocks the calling thread meanwhile.
 */
#include "ui/win32/running_copy_win32.h"

// The common controls' header needs the Windows headers before it.
#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace tolvek {
namespace {

constexpr char kFolderProperty[] = "Tolvek1sFolder";
constexpr char kMainWindowClass[] = "TTolvek1s";
constexpr UINT_PTR kMarkSubclass = 1;
constexpr std::chrono::milliseconds kLookFor{3000};
constexpr std::chrono::milliseconds kLookAgainAfter{50};

// Marking and searching both convert the key here, so the two values compare equal even where a
// pointer is narrower than the key.
HANDLE propertyValue(std::uint64_t key) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(key));
}

// The mark leaves the window before it is destroyed, as window properties must.
LRESULT CALLBACK dropMarkOnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR) {
    if (message == WM_NCDESTROY) {
        ::RemovePropA(window, kFolderProperty);
        ::RemoveWindowSubclass(window, dropMarkOnDestroy, kMarkSubclass);
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

struct Search {
    HANDLE mark;
    HWND found = nullptr;
};

BOOL CALLBACK lookAt(HWND window, LPARAM lParam) {
    auto* const search = reinterpret_cast<Search*>(lParam);
    // One char more than the name and its null need: GetClassNameA cuts a longer name to fit, and
    // "TTolvek1sX" cut to nine characters would pass for a match.
    char className[sizeof kMainWindowClass + 1] = {};
    if (::GetClassNameA(window, className, sizeof className) > 0 &&
        std::strcmp(className, kMainWindowClass) == 0 &&
        ::GetPropA(window, kFolderProperty) == search->mark) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void markWindowForFolder(HWND window, std::uint64_t key) {
    ::SetPropA(window, kFolderProperty, propertyValue(key));
    ::SetWindowSubclass(window, dropMarkOnDestroy, kMarkSubclass, 0);
}

bool raiseRunningCopy(std::uint64_t key) {
    const auto deadline = std::chrono::steady_clock::now() + kLookFor;
    Search search{propertyValue(key)};
    while (true) {
        ::EnumWindows(lookAt, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            break;
        }
        // Tested after a look, so even a late first pass has searched once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kLookAgainAfter);
    }
    // SW_RESTORE would also shrink a maximised window, so it is used for a minimised one only.
    if (::IsIconic(search.found)) {
        ::ShowWindow(search.found, SW_RESTORE);
    }
    ::SetForegroundWindow(search.found);
    return true;
}

}  // namespace tolvek
