#pragma once
// Picks the profile's commands (request, tare, zero) out of what the PC writes, however the
// bytes are cut into reads. Bytes that start none of the commands are skipped; a command's
// beginning waits for the rest.

#include <string>
#include <string_view>
#include <vector>

#include "scale-sim/scale_profiles.h"

namespace tolvek::sim {

enum class HeardCommand { request, tare, zero };

class CommandReader {
  public:
    explicit CommandReader(const ProfileInfo& profile);

    // The commands completed by `bytes`, in the order they arrived.
    std::vector<HeardCommand> feed(std::string_view bytes);

  private:
    struct Known {
        std::string_view bytes;
        HeardCommand command;
    };
    std::vector<Known> known_;
    std::string pending_;
};

}  // namespace tolvek::sim
