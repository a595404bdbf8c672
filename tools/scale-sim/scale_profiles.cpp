/*
 * Keeps one fixed table of profiles and answers lookups by enum value or by exact name with a walk
 * over it. Its text fields view string literals, so they stay valid for as long as the program
 * runs. Row order decides what profileNames() lists first and which row profileInfo() falls back
 * on.
 */
#include "scale-sim/scale_profiles.h"

namespace tolvek::sim {

const std::vector<ProfileInfo>& allProfiles() {
    static const std::vector<ProfileInfo> profiles = {
        {Profile::streamStatus, "stream-status", "", "", ""},
        {Profile::askW, "ask-W", "W", "T", "Z"},
        {Profile::askSI, "ask-SI", "SI\r\n", "T\r\n", "Z\r\n"},
        {Profile::askQ, "ask-Q", "Q\r\n", "T\r\n", "Z\r\n"},
        {Profile::askIP, "ask-IP", "IP\r\n", "T\r\n", "Z\r\n"},
        {Profile::askWCR, "ask-W-CR", "W\r", "T\r", "Z\r"},
        {Profile::askEscP, "ask-ESC-P", "\x1bP", "\x1bT", "\x1bV"},
        {Profile::streamSTX, "stream-STX", "", "T", "Z"},
        {Profile::streamST, "stream-ST", "", "", ""},
    };
    return profiles;
}

const ProfileInfo& profileInfo(Profile profile) {
    for (const ProfileInfo& info : allProfiles()) {
        if (info.profile == profile) {
            return info;
        }
    }
    // A value without a row gets the stream-status row, whose empty request makes streamsUnasked()
    // true.
    return allProfiles().front();
}

std::optional<Profile> profileFromName(std::string_view name) {
    for (const ProfileInfo& info : allProfiles()) {
        if (info.name == name) {
            return info.profile;
        }
    }
    return std::nullopt;
}

std::string profileNames() {
    std::string names;
    for (const ProfileInfo& info : allProfiles()) {
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    }
    return names;
}

}  // namespace tolvek::sim
