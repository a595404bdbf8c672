#pragma once
// Delivers Timer1's ticks. A window-system timer (SetTimer) on a message-only window of the
// pump's own only marks a tick pending and posts the window a private message that delivers
// it, so the timer's own message is never on the stack while a cycle runs: a tick that comes
// while a box waits is dispatched by the box's message loop and runs a whole nested cycle.
// At most one tick is pending at any time.
//
// startTicks: (re)starts the timer; when the system has no timer left, EOutOfResources
//   "Not enough timers available" (naming SetTimer). stopTicks: stops it and drops a tick
//   that is pending. The tick handler must not throw (TApplication::dispatchTick does not).

#include <functional>

#include "app/timer.h"
#include "platform/win32/windows_api_win32.h"
#include "ui/win32/unique_window_win32.h"

namespace tolvek {

inline constexpr UINT kDeliverTickMessage = WM_APP + 1;

class TickPump : public TimerDriver {
  public:
    // Creates the pump's window; a Failure naming the call when it cannot.
    explicit TickPump(std::function<void()> onTick);
    ~TickPump() override;
    TickPump(const TickPump&) = delete;
    TickPump& operator=(const TickPump&) = delete;

    void startTicks(int intervalMs) override;
    void stopTicks() override;

    bool running() const { return running_; }
    bool pending() const { return pending_; }
    int interval() const { return interval_; }
    HWND window() const { return window_.get(); }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    std::function<void()> onTick_;
    UniqueWindow window_;
    bool running_ = false;
    bool pending_ = false;
    int interval_ = 0;
};

}  // namespace tolvek
