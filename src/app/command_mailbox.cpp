#include "app/command_mailbox.h"

namespace tolvek {

CommandAnswer CommandMailbox::request(ScaleCommand command) noexcept {
    const bool tare = command == ScaleCommand::Tare;
    if (!(tare ? offersTare_ : offersZero_)) {
        return CommandAnswer::NotAvailable;
    }
    if (!portOpen_.load()) {
        return CommandAnswer::PortClosed;
    }
    (tare ? tareWaiting_ : zeroWaiting_).store(true);
    wake_();
    return CommandAnswer::Queued;
}

std::vector<ScaleCommand> CommandMailbox::take() {
    std::vector<ScaleCommand> waiting;
    if (tareWaiting_.exchange(false)) {
        waiting.push_back(ScaleCommand::Tare);
    }
    if (zeroWaiting_.exchange(false)) {
        waiting.push_back(ScaleCommand::Zero);
    }
    return waiting;
}

}  // namespace tolvek
