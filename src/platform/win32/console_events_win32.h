#pragma once
// Turns the console's end requests into an event set, which the window layer waits on, so that
// the window's thread ends the program the same way as closing its window. Ctrl+C,
// Ctrl+Break, the console closing, logging off and shutting down reach a program that has a
// console (its own, or the one of the process that started it).
//
// The system runs the handler on a thread of its own: it only sets the event. After the
// console closing, logging off or shutting down, the system ends the process as soon as the
// handler returns, so there the handler waits up to kConsoleEndWaitMs for the program to
// finish its ending (destroying this object tells it so). One instance at a time. Destroying
// it marks the ending done: the handler stays, and a request that comes while the process
// exits is absorbed (a Ctrl+C ignored, a console closing waiting for the exit), so that the
// exit code stays 0.
//
// requested(): the event, set by each request until take() resets it.
// handler():   the routine given to SetConsoleCtrlHandler (tests call it as the system would).

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

inline constexpr DWORD kConsoleEndWaitMs = 4000;

class ConsoleEvents {
  public:
    // Failure naming CreateEventA or SetConsoleCtrlHandler when it cannot be set up.
    ConsoleEvents();
    ~ConsoleEvents();
    ConsoleEvents(const ConsoleEvents&) = delete;
    ConsoleEvents& operator=(const ConsoleEvents&) = delete;

    HANDLE requested() const { return requested_; }
    void take() const { ::ResetEvent(requested_); }

    static PHANDLER_ROUTINE handler();

  private:
    HANDLE requested_;  // lives as long as the process, like the handler that sets it
};

}  // namespace tolvek
