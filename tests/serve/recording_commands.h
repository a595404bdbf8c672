#pragma once
// Stands for the program's queue of scale commands: records each command asked for and gives
// the answer it was set to. The service asks on its own thread; tests read on theirs.

#include <mutex>
#include <string>
#include <utility>

#include "scale/scale_commands.h"

namespace tolvek::test {

class RecordingCommands final : public ScaleCommandRequests {
  public:
    explicit RecordingCommands(CommandAnswer answer = CommandAnswer::Queued) : answer_(answer) {}

    CommandAnswer request(ScaleCommand command) noexcept override {
        const std::lock_guard lock(mutex_);
        if (!asked_.empty()) {
            asked_ += ' ';
        }
        asked_ += scaleCommandName(command);
        return answer_;
    }

    // The commands asked for since the last call, e.g. "tare zero"; "" for none.
    std::string takeAsked() {
        const std::lock_guard lock(mutex_);
        return std::exchange(asked_, std::string());
    }

  private:
    const CommandAnswer answer_;
    std::mutex mutex_;
    std::string asked_;
};

}  // namespace tolvek::test
