// The wake-up on Windows: a manual-reset event, set by signal() and reset by take().

#include <string>

#include "base/failure.h"
#include "platform/wakeups.h"
#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {
namespace {

class EventWakeup final : public Wakeup {
  public:
    // The event starts unsignalled, so a wait on handle() blocks until the first signal().
    EventWakeup() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        if (event_.get() == nullptr) {
            // Read at once: building the message below may make system calls that replace the
            // thread's last error.
            const DWORD error = ::GetLastError();
            throw Failure("EOSError",
                          "CreateEventA failed: " + systemErrorText(error) + " (" +
                              std::to_string(error) + ")",
                          "CreateEventA");
        }
    }
    std::intptr_t handle() const override { return reinterpret_cast<std::intptr_t>(event_.get()); }
    // Setting an event that is already set changes nothing, so several signals before one take()
    // count as a single wake-up.
    void signal() noexcept override { ::SetEvent(event_.get()); }
    void take() override { ::ResetEvent(event_.get()); }

  private:
    UniqueHandle event_;
};

}  // namespace

std::unique_ptr<Wakeup> createWakeup() {
    return std::make_unique<EventWakeup>();
}

}  // namespace tolvek
