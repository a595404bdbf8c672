#pragma once
// The simulator's command line, parsed without touching anything, and its help text.

#include <optional>
#include <string>
#include <vector>

#include "scale-sim/line_pace.h"
#include "scale-sim/scenarios.h"

namespace tolvek::sim {

struct SimOptions {
    std::string device;  // empty: a new pseudo-terminal
    std::string link;    // empty: no symbolic link
    Scenario scenario = Scenario::steady;
    std::string weight = "001250";
    std::string framesFile;  // empty: the scenario's frames
    std::string frameEnd = "\r\n";
    LineFormat line;
    std::optional<double> rate;      // frames a second; unset: paced like the line
    std::optional<double> duration;  // seconds; unset: until stopped
    std::string sendLog;             // empty: no log of the frames sent
    bool silent = false;             // send nothing, only hold the line
    bool help = false;
};

struct ParsedOptions {
    std::optional<SimOptions> options;  // unset when the command line is refused
    std::string error;                  // why, naming the option
};

// `args` without the program name. "--name value" and "--name=value" both work.
ParsedOptions parseSimOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace tolvek::sim
