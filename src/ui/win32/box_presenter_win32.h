#pragma once
// The error box and the message dialog on Win32. Both belong to a hidden application window
// and run their own modal loops, in which ticks keep coming. While one is open only the
// topmost box takes input: the boxes beneath are disabled, and so is every other window of
// the program but the main window. The main window stays enabled, so that its frame still
// works (its close box, system menu, Alt+F4 and the window manager's or the taskbar's close
// end the program while boxes are open), but its controls are disabled; the main window
// itself keeps clicks from activating it and raises the boxes when it is activated (see
// main_window_win32.h). When a box closes what it disabled is enabled again and the window
// that was active before gets the activation and the focus back. Every box stands in a list
// while it is open, so that the end of the program can close them all without an answer.
//
// The error box is the system's message box (MessageBoxA, stop icon, one OK); its window is
// caught as it is created through a CBT hook of the thread, so that it can be ended.

#include <deque>
#include <string>
#include <vector>

#include "app/application.h"
#include "platform/win32/windows_api_win32.h"
#include "ui/win32/unique_window_win32.h"

namespace tolvek {

class Win32BoxPresenter : public BoxPresenter {
  public:
    // Creates the hidden application window; a Failure naming the call when it cannot.
    Win32BoxPresenter();

    // Caption "Tolvek1s", stop icon, one OK.
    void showErrorBox(const std::string& text) override;
    // Caption "Tolvek1s", no icon, one OK (default and cancel), centred on the screen, the
    // text wrapped at half the screen's width.
    void showMessageDialog(const std::string& text) override;
    // Ends every open box, innermost first; each returns once control gets back to its loop.
    void closeAllBoxes() override;

    // The window that stays enabled while boxes are open, its controls disabled instead;
    // null for none. Boxes opened before it is set keep what they disabled.
    void setMainWindow(HWND window) { mainWindow_ = window; }
    HWND mainWindow() const { return mainWindow_; }

    // The boxes open now, the lowest first.
    std::vector<HWND> openBoxes() const;
    // True from the moment a box is about to open until it has closed.
    bool boxesOpen() const { return !open_.empty(); }
    // Puts the open boxes above every other window, the topmost last, none activated.
    void raiseBoxes() const;
    // The hidden window that owns the boxes.
    HWND applicationWindow() const { return applicationWindow_.get(); }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    UniqueWindow applicationWindow_;
    HWND mainWindow_ = nullptr;
    std::deque<HWND> open_;  // a deque: a box's entry stays put while boxes open above it
};

}  // namespace tolvek
