// Short pauses: a high-resolution waitable timer, or Sleep where there is none.

#include "platform/win32/pause_timer_win32.h"

#include <chrono>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {
namespace {

// Named in the Windows 10 1803 headers; older mingw-w64 headers may lack it.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

}  // namespace

PauseTimer::PauseTimer()
    : timer_(::CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS)) {}

void PauseTimer::pause(std::chrono::microseconds length) {
    if (timer_.valid()) {
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(length.count()) * 10;  // relative, 100 ns units
        if (::SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
            ::WaitForSingleObject(timer_.get(), INFINITE) == WAIT_OBJECT_0) {
            return;
        }
    }
    // No timer, or it could not be set: a pause of the system's granularity instead.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(length).count();
    ::Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace tolvek
