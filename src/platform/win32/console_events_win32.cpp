#include "platform/win32/console_events_win32.h"

#include <atomic>
#include <string>

#include "base/failure.h"
#include "platform/win32/system_error_text_win32.h"

namespace tolvek {
namespace {

std::atomic<HWND> gTarget{nullptr};
std::atomic<UINT> gMessage{0};
std::atomic<bool> gEnded{false};  // the program has finished its ending and only exits now

// Set once the program has finished its ending; never closed, so a handler still waiting on
// another thread never waits on a handle that went away.
HANDLE endedEvent() {
    static const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// A request that comes once the ending is done is absorbed, so that the exit code stays 0: a
// Ctrl+C is ignored, and a console closing waits for the process to end by itself.
BOOL absorbAfterTheEnd(DWORD event) {
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        ::Sleep(kConsoleEndWaitMs);
    }
    return TRUE;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    const HWND target = gTarget.load();
    if (target == nullptr) {
        return gEnded.load() ? absorbAfterTheEnd(event) : FALSE;
    }
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ::PostMessageA(target, gMessage.load(), 0, 0);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ::PostMessageA(target, gMessage.load(), 0, 0);
            if (endedEvent() != nullptr) {
                ::WaitForSingleObject(endedEvent(), kConsoleEndWaitMs);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

ConsoleEvents::ConsoleEvents(HWND target, UINT message) {
    if (endedEvent() != nullptr) {
        ::ResetEvent(endedEvent());
    }
    gEnded.store(false);
    gMessage.store(message);
    gTarget.store(target);
    static bool added = false;  // the handler stays for the life of the process once added
    if (!added && !::SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        const DWORD error = ::GetLastError();
        gTarget.store(nullptr);
        throw Failure("EOSError",
                      "SetConsoleCtrlHandler failed: " + systemErrorText(error) + " (" +
                          std::to_string(error) + ")",
                      "SetConsoleCtrlHandler");
    }
    added = true;
}

ConsoleEvents::~ConsoleEvents() {
    gTarget.store(nullptr);
    gEnded.store(true);
    if (endedEvent() != nullptr) {
        ::SetEvent(endedEvent());
    }
}

PHANDLER_ROUTINE ConsoleEvents::handler() {
    return onConsoleEvent;
}

}  // namespace tolvek
