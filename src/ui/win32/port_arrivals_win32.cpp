#include "ui/win32/port_arrivals_win32.h"

#include <utility>

#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

constexpr char kPortArrivalsClass[] = "TolvekPortArrivals";
constexpr UINT_PTR kRestTimer = 1;

// On the system's wait thread: only hands the arrival to the window thread.
void CALLBACK eventSet(void* window, BOOLEAN /*timedOut*/) {
    ::PostMessageA(static_cast<HWND>(window), kPortArrivalMessage, 0, 0);
}

}  // namespace

PortArrivals::PortArrivals(std::function<void()> onArrival) : onArrival_(std::move(onArrival)) {
    registerWindowClass(kPortArrivalsClass, routeMessages<PortArrivals>, nullptr);
    window_ = UniqueWindow(::CreateWindowExA(0, kPortArrivalsClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, ::GetModuleHandleA(nullptr), this));
    if (window_.get() == nullptr) {
        throw failureOf("CreateWindowExA", ::GetLastError());
    }
}

PortArrivals::~PortArrivals() {
    unwatch();
}

void PortArrivals::watch(std::intptr_t handle) {
    unwatch();
    event_ = reinterpret_cast<HANDLE>(handle);
    registerWait();
}

void PortArrivals::unwatch() {
    ::KillTimer(window_.get(), kRestTimer);
    quietRests_.reset();
    unregisterWait();
    event_ = nullptr;
}

void PortArrivals::registerWait() {
    if (event_ == nullptr || wait_ != nullptr) {
        return;
    }
    if (!::RegisterWaitForSingleObject(&wait_, event_, eventSet, window_.get(), INFINITE,
                                       WT_EXECUTEONLYONCE)) {
        wait_ = nullptr;
        throw failureOf("RegisterWaitForSingleObject", ::GetLastError());
    }
}

void PortArrivals::unregisterWait() noexcept {
    if (wait_ != nullptr) {
        // Waits for a callback under way, which only posts a message.
        ::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }
}

LRESULT PortArrivals::handleMessage(HWND window, UINT message, WPARAM wParam,
                                    LPARAM lParam) noexcept {
    if (message == kPortArrivalMessage) {
        // The wait that posted this has fired.
        unregisterWait();
        handleArrival();
        return 0;
    }
    if (message == WM_TIMER && wParam == kRestTimer) {
        ::KillTimer(window, kRestTimer);
        restOver();
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// The handler reads and asks the device for the next arrival, which resets the event; the
// watch then rests. Without a timer the wait is registered again at once.
void PortArrivals::handleArrival() {
    onArrival_();
    if (event_ == nullptr || wait_ != nullptr) {
        return;  // the handler closed the port, or reopened it and registered its wait
    }
    if (!rest()) {
        waitAgain();
    }
}

void PortArrivals::restOver() {
    if (event_ == nullptr) {
        return;
    }
    // An arrival that came during the rest is handled now, without a wait.
    switch (quietRests_.restEnded(::WaitForSingleObject(event_, 0) == WAIT_OBJECT_0)) {
        case AfterRest::Handle:
            handleArrival();
            break;
        case AfterRest::RestAgain:
            if (!rest()) {  // no timer: wait on the event instead
                quietRests_.reset();
                waitAgain();
            }
            break;
        case AfterRest::Wait:
            waitAgain();
            break;
    }
}

bool PortArrivals::rest() {
    return ::SetTimer(window_.get(), kRestTimer, static_cast<UINT>(kArrivalRest.count()),
                      nullptr) != 0;
}

void PortArrivals::waitAgain() noexcept {
    try {
        registerWait();
    } catch (...) {
        // No wait thread to be had: the ticks still read what arrives, at their pace.
    }
}

}  // namespace tolvek
