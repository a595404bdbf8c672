#pragma once
// Short pauses of about a millisecond, for trying again while another program holds a file.
//
// Windows' default timer ticks every 15.6 ms, so Sleep(1) lasts up to 15.6 ms. A
// high-resolution waitable timer (Windows 10 1803 and later) ends within about half a
// millisecond without changing the system's timer for every program, as timeBeginPeriod does
// (and Windows 11 ignores timeBeginPeriod for a minimised window, as Tolvek1s often is).
// Where the system refuses that timer, pauses are Sleep's, at the system's granularity.
//
// PauseTimer: made when first needed, one per wait; pause(length) waits about `length`.

#include <chrono>

#include "platform/win32/unique_handle_win32.h"

namespace tolvek {

class PauseTimer {
  public:
    PauseTimer();
    void pause(std::chrono::microseconds length);

  private:
    UniqueHandle timer_;  // invalid where the system has no high-resolution timer
};

}  // namespace tolvek
