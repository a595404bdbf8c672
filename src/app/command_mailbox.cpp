/*
 * Keeps one flag per command, so repeated requests collapse into one until take() clears it.
 */
#include "app/command_mailbox.h"

namespace tolvek {

CommandAnswer CommandMailbox::request(ScaleCommand command) noexcept {
    const auto index = static_cast<std::size_t>(command);
    if (!offers_[index]) {
        return CommandAnswer::NotAvailable;
    }
    if (!portOpen_.load()) {
        return CommandAnswer::PortClosed;
    }
    // Set before the wake, so the take() that follows finds it.
    waiting_[index].store(true);
    wake_();
    return CommandAnswer::Queued;
}

std::vector<ScaleCommand> CommandMailbox::take() {
    std::vector<ScaleCommand> taken;
    for (const ScaleCommand command :
         {ScaleCommand::Tare, ScaleCommand::Zero, ScaleCommand::Request}) {
        // Reads and clears in one step; a later request sets the flag again.
        if (waiting_[static_cast<std::size_t>(command)].exchange(false)) {
            taken.push_back(command);
        }
    }
    return taken;
}

}  // namespace tolvek
