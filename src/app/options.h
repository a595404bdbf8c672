#pragma once
// The command line. The program's own options are parsed here; the window framework's
// standard options (-platform, -style, -geometry, ...) are recognised and handed on to it.
//
//   --dir DIR            folder that stands for the root of drive C (default: current folder)
//   --port NAME=DEVICE   opens DEVICE for port NAME (repeatable, NAME without letter case)
//   --maximized          start maximised (show mode 3)
//   --minimized          start minimised (show mode 7)
//   --version, --help
// Options taking a value accept it as the next argument or after "=".

#include <string>
#include <vector>

namespace tolvek {

enum class ShowMode { Normal, Maximized, Minimized };

struct PortOption {
    std::string name;
    std::string device;
    bool operator==(const PortOption&) const = default;
};

struct Options {
    std::string dir = ".";
    std::vector<PortOption> ports;
    ShowMode showMode = ShowMode::Normal;
    bool version = false;
    bool help = false;
    // The window framework's own options, in the order given, values included.
    std::vector<std::string> frameworkArgs;
};

struct CommandLine {
    Options options;
    std::string error;  // empty when the command line is well formed
    bool ok() const { return error.empty(); }
};

inline constexpr int kExitUsage = 2;

// `args` without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

std::string helpText(const std::string& programName);

}  // namespace tolvek
