#pragma once
// The window classes of the program and how a window's messages reach its C++ object.
//
// registerWindowClass: registers a class once per process (later calls find it); a Failure
//   naming RegisterClassExA when it cannot. The class carries the program's icon (MAINICON,
//   or the system's application icon where the module has none) and the given background.
// routeMessages<T>: the window procedure of a class whose windows are created with their
//   T object as the creation parameter; it hands every message to T::handleMessage, which
//   must not throw.
// programIcon: the icon MAINICON at the given size, or the system's application icon.
// failureOf: the Failure for a Win32 call that failed with GetLastError() `error`.

#include <string>

#include "base/failure.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {

void registerWindowClass(const char* name, WNDPROC procedure, HBRUSH background);

HICON programIcon(int size);

Failure failureOf(const char* call, DWORD error);

template <typename T>
LRESULT CALLBACK routeMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    T* const self = reinterpret_cast<T*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
    return self->handleMessage(window, message, wParam, lParam);
}

}  // namespace tolvek
