/*
 * Shows modal boxes owned by one invisible application window and keeps their handles, oldest
 * first, so that open boxes can be ended or raised from outside. A show call stacks scope guards
 * around the box: its entry in open_, the disabling of the thread's other windows and, for a
 * system message box, a hook that learns the handle. They unwind in reverse once the box returns.
 * A box runs its own message loop, so a second show call can nest in the first, and the inner
 * guards undo only their own work.
 */
#include "ui/win32/box_presenter_win32.h"

#include <algorithm>

#include "ui/win32/message_dialog_win32.h"
#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

constexpr char kApplicationWindowClass[] = "TApplication";

// For as long as a box is open: disables every other visible, enabled top-level window of
// this thread but `mainWindow`, whose enabled controls are disabled instead (a disabled
// window's close box does nothing, and Wine ignores the window manager's close for it); then
// enables them again and gives the activation and the focus back.
class OtherWindowsDisabled {
  public:
    // The active and the focused window are read before anything is disabled, because disabling
    // the window that has the focus takes the focus from it.
    explicit OtherWindowsDisabled(HWND mainWindow)
        : mainWindow_(mainWindow), active_(::GetActiveWindow()), focus_(::GetFocus()) {
        ::EnumThreadWindows(::GetCurrentThreadId(), disableWindow, reinterpret_cast<LPARAM>(this));
        if (mainWindow_ != nullptr && ::IsWindow(mainWindow_)) {
            ::EnumChildWindows(mainWindow_, disableControl, reinterpret_cast<LPARAM>(this));
        }
    }
    ~OtherWindowsDisabled() {
        // Enabling comes before the activation and the focus, since a disabled window cannot take
        // the focus. Handles are checked again because windows may have been destroyed while the
        // box's message loop ran.
        for (const HWND window : disabled_) {
            if (::IsWindow(window)) {
                ::EnableWindow(window, TRUE);
            }
        }
        if (active_ != nullptr && ::IsWindow(active_) && ::IsWindowVisible(active_)) {
            ::SetActiveWindow(active_);
            if (focus_ != nullptr && ::IsWindow(focus_)) {
                ::SetFocus(focus_);
            }
        }
    }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

  private:
    void disable(HWND window) {
        // Windows already disabled are not recorded and so stay disabled afterwards: a nested box
        // leaves out the controls its outer box disabled, and they come back only when the outer
        // one closes.
        if (::IsWindowEnabled(window)) {
            ::EnableWindow(window, FALSE);
            disabled_.push_back(window);
        }
    }
    static BOOL CALLBACK disableWindow(HWND window, LPARAM self) {
        auto& disabled = *reinterpret_cast<OtherWindowsDisabled*>(self);
        if (window != disabled.mainWindow_ && ::IsWindowVisible(window)) {
            disabled.disable(window);
        }
        return TRUE;
    }
    static BOOL CALLBACK disableControl(HWND control, LPARAM self) {
        reinterpret_cast<OtherWindowsDisabled*>(self)->disable(control);
        return TRUE;
    }

    HWND mainWindow_;
    HWND active_;
    HWND focus_;
    std::vector<HWND> disabled_;
};

// Catches the window of the message box about to be created on this thread: the first
// top-level window created while it is set. It stands for one MessageBoxA call.
class BoxWindowCatcher {
  public:
    explicit BoxWindowCatcher(HWND& caught) : caught_(caught), previous_(current_) {
        current_ = this;
        hook_ = ::SetWindowsHookExA(WH_CBT, onCbt, nullptr, ::GetCurrentThreadId());
    }
    ~BoxWindowCatcher() {
        // The hook is still set here if no top-level window was created, as when MessageBoxA
        // fails; the caller's handle is then unchanged.
        unhook();
        current_ = previous_;
    }
    BoxWindowCatcher(const BoxWindowCatcher&) = delete;
    BoxWindowCatcher& operator=(const BoxWindowCatcher&) = delete;

  private:
    void unhook() {
        if (hook_ != nullptr) {
            ::UnhookWindowsHookEx(hook_);
            hook_ = nullptr;
        }
    }
    static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
        BoxWindowCatcher* const catcher = current_;
        if (code == HCBT_CREATEWND && catcher != nullptr && catcher->hook_ != nullptr) {
            const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
            if ((create->lpcs->style & WS_CHILD) == 0) {
                catcher->caught_ = reinterpret_cast<HWND>(wParam);
                catcher->unhook();  // the box is known: nothing else needs the hook
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // A hook procedure gets no pointer of the caller's, so it finds its catcher here; previous_
    // puts an outer catcher back.
    static thread_local BoxWindowCatcher* current_;
    HWND& caught_;
    BoxWindowCatcher* previous_;
    HHOOK hook_ = nullptr;
};

thread_local BoxWindowCatcher* BoxWindowCatcher::current_ = nullptr;

// Keeps a box's entry in the list of open boxes while the box is open.
class ListedBox {
  public:
    // The entry is null until the window is known. Adding and removing at a deque's end leaves
    // references to its other elements valid, so an outer box's reference survives nested boxes.
    explicit ListedBox(std::deque<HWND>& open) : open_(open) { open_.push_back(nullptr); }
    ~ListedBox() { open_.pop_back(); }
    ListedBox(const ListedBox&) = delete;
    ListedBox& operator=(const ListedBox&) = delete;
    HWND& window() { return open_.back(); }

  private:
    std::deque<HWND>& open_;
};

}  // namespace

Win32BoxPresenter::Win32BoxPresenter() {
    registerWindowClass(kApplicationWindowClass, routeMessages<Win32BoxPresenter>, nullptr);
    // Without WS_VISIBLE the window is passed over by disableWindow.
    applicationWindow_ = UniqueWindow(::CreateWindowExA(
        0, kApplicationWindowClass, kApplicationTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
        0, nullptr, nullptr, ::GetModuleHandleA(nullptr), this));
    if (applicationWindow_.get() == nullptr) {
        throw failureOf("CreateWindowExA", ::GetLastError());
    }
}

void Win32BoxPresenter::showErrorBox(const std::string& text) {
    ListedBox listed(open_);
    const OtherWindowsDisabled disabled(mainWindow_);
    HWND& box = listed.window();
    // Set last, right before the call, so that the first top-level window it sees is the box.
    const BoxWindowCatcher catcher(box);
    ::MessageBoxA(applicationWindow_.get(), text.c_str(), kApplicationTitle, MB_OK | MB_ICONSTOP);
}

void Win32BoxPresenter::showMessageDialog(const std::string& text) {
    ListedBox listed(open_);
    const OtherWindowsDisabled disabled(mainWindow_);
    HWND& box = listed.window();
    runMessageDialog(applicationWindow_.get(), text, [&box](HWND dialog) { box = dialog; });
}

void Win32BoxPresenter::closeAllBoxes() {
    // Newest first, so inner boxes end before the outer ones. EndDialog does not remove entries;
    // each goes when its show call returns.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (*it != nullptr && ::IsWindow(*it)) {
            ::EndDialog(*it, 0);
        }
    }
}

void Win32BoxPresenter::raiseBoxes() const {
    // Raised oldest to newest: with A opened before B, B ends up above A.
    for (const HWND box : openBoxes()) {
        ::SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

std::vector<HWND> Win32BoxPresenter::openBoxes() const {
    std::vector<HWND> boxes;
    std::copy_if(open_.begin(), open_.end(), std::back_inserter(boxes),
                 [](HWND box) { return box != nullptr && ::IsWindow(box); });
    return boxes;
}

LRESULT Win32BoxPresenter::handleMessage(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept {
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace tolvek
