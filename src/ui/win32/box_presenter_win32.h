#pragma once
// The error box and the message dialog on Win32. Both belong to a hidden application window
// and run their own modal loops, in which ticks keep coming. While one is open every other
// window of the program (the main window, the boxes beneath) is disabled, so only the
// topmost box takes input; when it closes they are enabled again and the window that was
// active before gets the activation and the focus back. Every box stands in a list while it
// is open, so that the end of the program can close them all without an answer.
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

    // The boxes open now, the lowest first.
    std::vector<HWND> openBoxes() const;
    // The hidden window that owns the boxes.
    HWND applicationWindow() const { return applicationWindow_.get(); }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    UniqueWindow applicationWindow_;
    std::deque<HWND> open_;  // a deque: a box's entry stays put while boxes open above it
};

}  // namespace tolvek
