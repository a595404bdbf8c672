#pragma once
// The simulator's command line, parsed without touching anything, and its help text.

#include <optional>
#include <string>
#include <vector>

#include "scale-sim/line_pace.h"
#include "scale-sim/scale_profiles.h"
#include "scale-sim/scenarios.h"

namespace tolvek::sim {

// Where --listen listens.
struct ListenAddress {
    std::string host = "127.0.0.1";
    unsigned port = 0;  // 0: any free port

    bool operator==(const ListenAddress&) const = default;
};

struct SimOptions {
    Profile profile = Profile::streamStatus;
    std::string device;  // empty: a new pseudo-terminal
    std::string link;    // empty: no symbolic link
    Scenario scenario = Scenario::steady;
    std::string weight = "001250";
    std::string framesFile;  // empty: the scenario's frames
    std::string frameEnd = "\r\n";
    LineFormat line;
    std::optional<double> rate;           // frames a second; unset: paced like the line
    std::optional<double> duration;       // seconds; unset: until stopped
    std::string sendLog;                  // empty: no log of the frames sent
    std::string repliesFile;              // empty: the scenario's replies or frames
    std::string receivedFile;             // empty: what arrives is not recorded
    std::optional<double> splitGapMs;     // unset: each reply or frame in one write
    std::optional<ListenAddress> listen;  // set: TCP instead of a serial line
    bool silent = false;                  // send nothing, only hold the line
    bool help = false;
};

struct ParsedOptions {
    std::optional<SimOptions> options;  // unset when the command line is refused
    std::string error;                  // why, naming the option
};

// `args` without the program name. "--name value" and "--name=value" both work. Options
// that do not go together are refused here too, naming them.
ParsedOptions parseSimOptions(const std::vector<std::string>& args);

// "[HOST:]PORT", HOST an IPv6 address in brackets when it has colons; nullopt when malformed.
std::optional<ListenAddress> listenAddressFromText(const std::string& text);

std::string usageText();

}  // namespace tolvek::sim
