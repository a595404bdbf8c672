/*
 * Turns timer messages into handler calls in two steps on one hidden window. WM_TIMER sets
 * pending_ and posts a private message; that message clears pending_ and calls the handler.
 * Stopping resets both flags, so messages still queued at that moment find nothing to deliver.
 */
#include "ui/win32/tick_pump_win32.h"

#include <utility>

#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

constexpr char kTickPumpClass[] = "TolvekTickPump";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

TickPump::TickPump(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    registerWindowClass(kTickPumpClass, routeMessages<TickPump>, nullptr);
    // The class must be registered before this call. The creation parameter is what routeMessages
    // stores in the window, so messages reach this very object.
    window_ = UniqueWindow(::CreateWindowExA(0, kTickPumpClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, ::GetModuleHandleA(nullptr), this));
    if (window_.get() == nullptr) {
        throw failureOf("CreateWindowExA", ::GetLastError());
    }
}

TickPump::~TickPump() {
    stopTicks();
}

void TickPump::startTicks(int intervalMs) {
    // Setting a timer with the same window and id replaces the old one, so a second start changes
    // the interval and adds no second timer.
    if (::SetTimer(window_.get(), kTimerId, static_cast<UINT>(intervalMs), nullptr) == 0) {
        throw Failure("EOutOfResources", "Not enough timers available", "SetTimer");
    }
    running_ = true;
    interval_ = intervalMs;
}

void TickPump::stopTicks() {
    if (running_) {
        ::KillTimer(window_.get(), kTimerId);
    }
    running_ = false;
    pending_ = false;
}

LRESULT TickPump::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_TIMER:
            // KillTimer leaves a WM_TIMER that is already queued; running_ discards it.
            if (wParam == kTimerId && running_ && !pending_) {
                pending_ = true;
                ::PostMessageA(window, kDeliverTickMessage, 0, 0);
            }
            return 0;
        case kDeliverTickMessage:
            if (pending_) {  // not stopped since it was posted
                // Cleared before the handler runs: if the handler opens a box, the next WM_TIMER
                // can mark and post a new tick.
                pending_ = false;
                onTick_();
            }
            return 0;
        default:
            return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace tolvek
