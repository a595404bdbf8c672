#pragma once
// The kinds of scale the simulator plays, named by what they send, and the bytes the PC
// writes to each: the request that asks an ask-* scale for one reply, and the tare and zero
// commands. A stream-* scale sends frames unasked; stream-STX still takes tare and zero.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek::sim {

enum class Profile { streamStatus, askW, askSI, askQ, askIP, askWCR, askEscP, streamSTX, streamST };

struct ProfileInfo {
    Profile profile;
    std::string_view name;     // as on the command line, e.g. "ask-SI"
    std::string_view request;  // empty: the scale streams unasked
    std::string_view tare;     // empty: no tare command
    std::string_view zero;     // empty: no zero command
};

// Every profile, in the order the help lists them.
const std::vector<ProfileInfo>& allProfiles();

const ProfileInfo& profileInfo(Profile profile);

// Exact name, e.g. "ask-W-CR".
std::optional<Profile> profileFromName(std::string_view name);

// The names, comma separated, for messages.
std::string profileNames();

inline bool streamsUnasked(Profile profile) {
    return profileInfo(profile).request.empty();
}

}  // namespace tolvek::sim
