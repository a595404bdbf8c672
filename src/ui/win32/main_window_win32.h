#pragma once
// The main window Tolvek1s on Win32: window class TTolvek1s, caption "Tolvek1s", at 301,171
// with the outer size 327 by 126 (frame included), sizeable, with a system menu and a minimise
// box but no maximise box, the button-face colour, the program's icon and the font "MS Sans
// Serif" 8 pt at the screen's resolution. It is the form's host: outer height, message
// dialog, close request.
//
// Label1 (auto-sizing, at 8,8) is drawn by the window itself with the system's DrawText, so
// "&" underlines the next character; Memo1 (185 by 65 at 80,8) is a multi-line EDIT control
// that shows the memo's bytes in the ANSI code page and hands what the user types back to
// the memo as bytes. Both grow with the text height when the screen is not at 96 pixels per
// inch; the window's own size never does.
//
// The window is owned by the program's hidden application window, as the boxes are, and keeps
// a taskbar button of its own (WS_EX_APPWINDOW), which an owned window would otherwise lack.
//
// While boxes are open the window stays enabled, so that it can always be closed, and the box
// presenter disables its controls. A click in it or on its frame's buttons then does not
// activate it (the boxes stay in front and the click on its close box still works). It is
// activated all the same by the taskbar, Alt+Tab, a press on its caption (to move it) and,
// under Wine, the window manager; once activated it raises the open boxes above itself,
// leaving the activation where it is, so that Alt+F4 closes it and the boxes stay in sight.
//
// The window's context menu on its client area, the label's included (from a right-click, the
// Menu key or Shift+F10), always holds "&Settings...\tCtrl+S", below the offered scale
// commands ("Tare\tCtrl+T", "Zero\tCtrl+0", offerScaleCommands) and a separator when there
// are any. The memo's edit menu has the same entries on top, above a separator. The window's
// shortcut keys (shortcut_keys_win32.h: applied by the program's message loop, not by a box's)
// are Ctrl+S and the offered commands' Ctrl+T and Ctrl+0, and its system menu has the settings
// entry and a separator above "Close". A scale command's choice runs `onScaleCommand` once,
// the settings' `onSettings`. Nothing of it changes the window's size or its components.
//
// Closing the window (its close box, the system menu, Alt+F4, the window manager's close,
// WM_CLOSE), with or without boxes open, runs `onClose` and destroys nothing: the program's
// ending does that. A session that ends (log off, shut down) runs `onEndSession` before the
// system ends the process.

#include <functional>
#include <string>
#include <vector>

#include "app/form_host.h"
#include "app/form_layout.h"
#include "app/label.h"
#include "app/memo.h"
#include "app/options.h"
#include "app/window_layer.h"
#include "platform/win32/windows_api_win32.h"
#include "ui/win32/scale_command_menu_win32.h"
#include "ui/win32/unique_menu_win32.h"
#include "ui/win32/unique_window_win32.h"

namespace tolvek {

class TApplication;
class Win32BoxPresenter;

inline constexpr DWORD kMainWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
inline constexpr int kMemoId = 1;
inline constexpr UINT kRaiseBoxesMessage = WM_APP + 2;

class MainWindow final : public ProgramWindow {
  public:
    // Creates the window, hidden, owned by the boxes' application window, and makes it the
    // boxes' main window until it goes; a Failure naming the call when it cannot.
    MainWindow(TApplication& application, Win32BoxPresenter& boxes, std::function<void()> onClose,
               std::function<void()> onEndSession, std::function<void(ScaleCommand)> onScaleCommand,
               std::function<void()> onSettings);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window at its stored place and size, maximised or minimised (not activated).
    void showAtStart(ShowMode mode) override;
    // Where the user's edits of the memo go; null to stop them.
    void setMemoModel(TMemo* memo) override { memoModel_ = memo; }
    void leaveScreen() override { ::ShowWindow(handle(), SW_HIDE); }
    // Offers tare and/or zero; a later call replaces what is offered. A Failure naming the
    // call when the menu, the keys or the memo's subclass cannot be made.
    void offerScaleCommands(bool tare, bool zero) override;

    // The outer height; while minimised, the height it had before.
    int outerHeight() const override;
    bool showMessage(const std::string& text) override;
    // Sends the window WM_CLOSE: the end is requested before this returns.
    void closeMainWindow() override;

    void showLabel(const std::vector<LabelLine>& lines) override;
    void showMemoText(const std::string& bytes) override;

    HWND handle() const { return window_.get(); }
    HWND memo() const { return memo_; }
    HFONT font() const { return font_.font(); }
    // Where Label1 stands in the client area, and the text it gives DrawText.
    RECT labelBounds() const { return labelBounds_; }
    const std::string& labelText() const { return labelText_; }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // The memo's messages: its context menu is the window's.
    LRESULT handleMemoMessage(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void setCommands(OfferedCommands offered);
    // Runs the command of a menu entry or a shortcut key; false for an id that is none.
    bool runCommand(UINT id);
    bool fromClientArea(LPARAM screenPoint) const;
    void showWindowMenu(LPARAM screenPoint);
    void showMemoMenu(LPARAM screenPoint);
    void paint();
    void memoEdited();

    TApplication& application_;
    Win32BoxPresenter& boxes_;
    std::function<void()> onClose_;
    std::function<void()> onEndSession_;
    std::function<void(ScaleCommand)> onScaleCommand_;
    std::function<void()> onSettings_;
    UniqueGdiObject font_;
    UniqueWindow window_;
    HWND memo_ = nullptr;
    RECT labelBounds_{};
    std::string labelText_;
    int restoredOuterHeight_ = kWindowBounds.height;
    TMemo* memoModel_ = nullptr;
    bool showingMemo_ = false;
    OfferedCommands offered_;
    UniqueMenu windowMenu_;            // the window's commands alone
    UniqueAccelerators shortcutKeys_;  // the window's shortcut keys while it stands
};

// The label's lines as DrawText shows them: each underlined character after an "&", each
// "&" of the text doubled, lines joined by CR LF (tabs are already spaces).
std::string labelDrawText(const std::vector<LabelLine>& lines);

// The memo's bytes as the EDIT control shows them: CR LF, a lone CR and a lone LF each
// become the control's line break CR LF; every other byte stays as it is.
std::string memoDisplayText(const std::string& bytes);

}  // namespace tolvek
