#include "platform/win32/console_events_win32.h"

#include <atomic>
#include <string>

#include "base/failure.h"
#include "platform/win32/system_error_text_win32.h"

namespace tolvek {
namespace {

std::atomic<HANDLE> gRequested{nullptr};
std::atomic<bool> gEnded{false};  // the program has finished its ending and only exits now

// Set once the program has finished its ending; never closed, so a handler still waiting on
// another thread never waits on a handle that went away.
HANDLE endedEvent() {
    static const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Set by each end request; never closed either, so a handler never sets a handle that went
// away (or one that now names something else).
HANDLE requestedEvent() {
    static const HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

Failure systemFailure(const char* call, DWORD error) {
    return Failure("EOSError",
                   std::string(call) + " failed: " + systemErrorText(error) + " (" +
                       std::to_string(error) + ")",
                   call);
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
    const HANDLE requested = gRequested.load();
    if (requested == nullptr) {
        return gEnded.load() ? absorbAfterTheEnd(event) : FALSE;
    }
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ::SetEvent(requested);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ::SetEvent(requested);
            if (endedEvent() != nullptr) {
                ::WaitForSingleObject(endedEvent(), kConsoleEndWaitMs);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

ConsoleEvents::ConsoleEvents() : requested_(requestedEvent()) {
    if (requested_ == nullptr) {
        throw systemFailure("CreateEventA", ::GetLastError());
    }
    ::ResetEvent(requested_);
    if (endedEvent() != nullptr) {
        ::ResetEvent(endedEvent());
    }
    gEnded.store(false);
    gRequested.store(requested_);
    static bool added = false;  // the handler stays for the life of the process once added
    if (!added && !::SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        const DWORD error = ::GetLastError();
        gRequested.store(nullptr);
        throw systemFailure("SetConsoleCtrlHandler", error);
    }
    added = true;
}

ConsoleEvents::~ConsoleEvents() {
    gRequested.store(nullptr);
    gEnded.store(true);
    if (endedEvent() != nullptr) {
        ::SetEvent(endedEvent());
    }
}

PHANDLER_ROUTINE ConsoleEvents::handler() {
    return onConsoleEvent;
}

}  // namespace tolvek
