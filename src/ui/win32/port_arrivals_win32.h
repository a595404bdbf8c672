#pragma once
// Live mode on Win32: waits on the open port's arrival event and calls `onArrival` on the
// window thread when it is set.
//
// The boxes run the system's own modal loops (MessageBoxA, DialogBoxIndirectParamA), which
// wait in GetMessage and cannot be made to wait on a handle, yet ticks and arrivals must go
// on while a box is open. So the wait is registered with the system's wait thread
// (RegisterWaitForSingleObject, once per arrival), whose callback only posts the pump's
// message-only window a private message; any message loop, the boxes' included, dispatches
// it and the arrival is handled on the window thread. The wait is registered when a device
// opens (watch), again once the rests after an arrival are over (a timer of the pump's
// window, which the boxes' loops dispatch too; scale/arrival_watch.h says how the rests go),
// and unregistered, waiting for a callback under way, before the device closes (unwatch).

#include <functional>

#include "platform/win32/windows_api_win32.h"
#include "scale/arrival_watch.h"
#include "ui/win32/unique_window_win32.h"

namespace tolvek {

inline constexpr UINT kPortArrivalMessage = WM_APP + 2;

class PortArrivals : public ArrivalWatch {
  public:
    // Creates the pump's window; a Failure naming the call when it cannot.
    explicit PortArrivals(std::function<void()> onArrival);
    ~PortArrivals() override;
    PortArrivals(const PortArrivals&) = delete;
    PortArrivals& operator=(const PortArrivals&) = delete;

    // Failures name RegisterWaitForSingleObject.
    void watch(std::intptr_t handle) override;
    void unwatch() override;

    // The event watched now, null for none.
    HANDLE watched() const { return event_; }
    HWND window() const { return window_.get(); }

    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    void handleArrival();
    void restOver();
    bool rest();  // starts the rest's timer; false when the system has none to give
    void waitAgain() noexcept;
    void registerWait();
    void unregisterWait() noexcept;

    std::function<void()> onArrival_;
    UniqueWindow window_;
    HANDLE event_ = nullptr;  // the open device's, not owned
    HANDLE wait_ = nullptr;   // the registered wait, if any
    QuietRests quietRests_;
};

}  // namespace tolvek
