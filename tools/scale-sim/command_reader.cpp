/*
 * Matches a growing buffer against the known commands, one start position at a time. A whole match
 * is reported and consumed, a beginning that runs to the buffer's end waits for the next feed(),
 * and a byte that starts neither is dropped.
 */
#include "scale-sim/command_reader.h"

#include <algorithm>

namespace tolvek::sim {

CommandReader::CommandReader(const ProfileInfo& profile) {
    for (const Known known :
         {Known{profile.request, HeardCommand::request}, Known{profile.tare, HeardCommand::tare},
          Known{profile.zero, HeardCommand::zero}}) {
        // Every text starts with an empty string: an empty command would match without moving
        // `at`, and feed() would loop for ever.
        if (!known.bytes.empty()) {
            known_.push_back(known);
        }
    }
}

std::vector<HeardCommand> CommandReader::feed(std::string_view bytes) {
    std::vector<HeardCommand> heard;
    if (known_.empty()) {
        return heard;
    }
    pending_ += bytes;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        const auto whole = std::find_if(known_.begin(), known_.end(),
                                        [&](const Known& k) { return rest.starts_with(k.bytes); });
        if (whole != known_.end()) {
            heard.push_back(whole->command);
            at += whole->bytes.size();
            continue;
        }
        const bool begun = std::any_of(known_.begin(), known_.end(),
                                       [&](const Known& k) { return k.bytes.starts_with(rest); });
        if (begun) {
            break;
        }
        ++at;
    }
    pending_.erase(0, at);
    return heard;
}

}  // namespace tolvek::sim
