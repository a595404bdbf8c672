#pragma once
// The commands the program can send the scale: tare, zero, and its request at once (beside the
// one of each tick). Which bytes each one is comes from the scale profile; a profile without
// them offers none.
//
// ScaleCommandRequests: what a reader beside the program (a publisher's client) may ask for. The
//   call comes from any thread and returns at once: NotAvailable when the profile has no such
//   command, PortClosed while the scale's port is not open (the command is dropped: a tare
//   must not reach the scale long after it was asked for), Queued once the command waits for
//   the window thread, which writes it to the port within milliseconds (a failure there is
//   reported as the port's failures are).

#include <string_view>

namespace tolvek {

enum class ScaleCommand { Tare, Zero, Request };

enum class CommandAnswer { Queued, NotAvailable, PortClosed };

// "tare", "zero" or "request".
constexpr std::string_view scaleCommandName(ScaleCommand command) {
    switch (command) {
        case ScaleCommand::Tare:
            return "tare";
        case ScaleCommand::Zero:
            return "zero";
        case ScaleCommand::Request:
            break;
    }
    return "request";
}

class ScaleCommandRequests {
  public:
    virtual ~ScaleCommandRequests() = default;
    virtual CommandAnswer request(ScaleCommand command) noexcept = 0;
};

}  // namespace tolvek
