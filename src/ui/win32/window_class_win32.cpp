/*
 * Groundwork shared by the windows: registers window classes by name, finds their icons and turns
 * a failed call's error number into a Failure.
 */
#include "ui/win32/window_class_win32.h"

#include "platform/win32/system_error_text_win32.h"

namespace tolvek {

// For SetPropA and error 5 the message is "SetPropA failed: ", the system's text and " (5)".
// Callers read GetLastError() right after the failure, before another call can change it.
Failure failureOf(const char* call, DWORD error) {
    return Failure("EOSError",
                   std::string(call) + " failed: " + systemErrorText(error) + " (" +
                       std::to_string(error) + ")",
                   call);
}

HICON programIcon(int size) {
    const HANDLE icon = ::LoadImageA(::GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, size,
                                     size, LR_DEFAULTCOLOR);
    if (icon != nullptr) {
        return static_cast<HICON>(icon);
    }
    // A null module selects the system's own icons, which are shared and must not be destroyed.
    return ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
}

void registerWindowClass(const char* name, WNDPROC procedure, HBRUSH background) {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    // A name already registered keeps its first procedure and background; the ones passed now are
    // ignored.
    if (::GetClassInfoExA(instance, name, &existing)) {
        return;
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // Two sizes are loaded so that the small icon is not left to be scaled from the large one.
    windowClass.hIcon = programIcon(::GetSystemMetrics(SM_CXICON));
    windowClass.hIconSm = programIcon(::GetSystemMetrics(SM_CXSMICON));
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    if (::RegisterClassExA(&windowClass) == 0) {
        throw failureOf("RegisterClassExA", ::GetLastError());
    }
}

}  // namespace tolvek
