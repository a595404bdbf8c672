#pragma once
// The command line, the same on every system. The program's own options are parsed here;
// where the window framework has standard options of its own, its window layer lists them in
// ProgramDefaults, and they are recognised and handed on to it. What differs between systems
// and window layers comes in as ProgramDefaults.
//
//   --dir DIR            folder for the two files (default: the system's; on Windows C:\)
//   --port NAME=DEVICE   opens DEVICE for port NAME (repeatable, NAME without letter case)
//   --maximized          start maximised (show mode 3)
//   --minimized          start minimised (show mode 7)
//   --live               publish each frame as its line end arrives (off: once a tick)
//   --stable-only        a weight in motion (status M) is shown but not saved
//   --dash-after SECONDS save the dash text once when no frame came for that long
//   --log FILE           append a line per published change to FILE (CSV)
//   --serve [HOST:]PORT  serve the last publication over HTTP on HOST (default 127.0.0.1);
//                        PORT 0 takes any free port; an IPv6 host is written in brackets
//   --allow-origin ORIGIN  let web pages from ORIGIN read the service (repeatable; needs --serve)
//   --mqtt URL           publish every save to an MQTT broker (broker/broker_address.h)
//   --mqtt-password-file FILE  the broker login's password, the file's first line (needs a
//                        user in the --mqtt address)
//   --mqtt-commands      take tare, zero and request from the broker (needs --mqtt)
//   --scale PROFILE      read the scale by a built-in profile (scale/scale_profile.h); each of
//                        its parts can be given on its own: --request BYTES, --frame-end END,
//                        --pattern REGEX, --tare BYTES, --zero BYTES (BYTES with escapes \r \n
//                        \t \xHH \\); a part given without --scale changes stream-status
//   --ask-every MS       in live mode, write the request every MS ms (100 or more) instead of
//                        once a tick
//   --settings           open the settings dialog at start (app/settings_session.h)
//   --version, --help
// Options taking a value accept it as the next argument or after "=".

#include <optional>
#include <string>
#include <vector>

#include "broker/broker_address.h"
#include "scale/scale_profile.h"

namespace tolvek {

enum class ShowMode { Normal, Maximized, Minimized };

struct PortOption {
    std::string name;
    std::string device;
    bool operator==(const PortOption&) const = default;
};

// A standard option of the window framework. The framework takes it with one dash or two,
// and its value (when it takes one) as the next argument or after "=".
struct FrameworkOption {
    std::string name;  // without the leading dash(es)
    bool takesValue = false;
};

// The window framework's standard options, as its window layer lists them.
struct FrameworkOptions {
    std::string name;                      // as the help names the framework ("Qt")
    std::vector<FrameworkOption> options;  // none: the framework takes no options
    std::string examples;                  // for the help: "-platform offscreen, -style fusion"
};

// What a system's program takes when an option is not given, and how its help reads.
struct ProgramDefaults {
    std::string dir;               // --dir when not given
    std::string dirDescription;    // the help's words for that default
    std::string dirMeaning;        // the help's words for what --dir names
    std::string portExample;       // a NAME=DEVICE mapping as the help and errors show it
    std::string unmappedPortRule;  // what COMn opens without a mapping, for the help
    FrameworkOptions framework;    // accepted and handed on; the window layer supplies them
    bool makeDir = false;          // the default folder is made at start when missing
};

// Linux: the files are in the current folder, COMn is /dev/ttyS(n-1). The Qt window layer
// adds Qt's options.
inline const ProgramDefaults kLinuxProgram{".",
                                           "the current folder",
                                           "the folder that holds ConfigPorta.txt and Peso.txt",
                                           "COM1=/dev/ttyUSB0",
                                           "COMn opens /dev/ttyS(n-1)",
                                           {}};
// Windows: the files are in C:\ (where the reading programs look for them), COMn is the
// Windows device of that name; the Win32 window layer has no options of its own.
inline const ProgramDefaults kWindowsProgram{"c:\\",
                                             "c:\\",
                                             "the folder that holds ConfigPorta.txt and Peso.txt,\n"
                                             "                       in place of c:\\",
                                             "COM1=COM5",
                                             "COMn opens \\\\.\\COMn",
                                             {}};

// What the program publishes beyond the once-a-tick default; all off unless asked for.
struct PublishingOptions {
    bool live = false;
    bool stableOnly = false;
    int dashAfterSeconds = 0;  // 0: never
    std::string logPath;       // empty: no log
    bool operator==(const PublishingOptions&) const = default;
};

// The HTTP service of --serve; off unless asked for.
struct ServeOptions {
    bool enabled = false;
    std::string host = "127.0.0.1";
    int port = 0;
    std::vector<std::string> allowedOrigins;  // "scheme://host[:port]", as browsers send them
    bool operator==(const ServeOptions&) const = default;
};

// The MQTT broker of --mqtt; off unless asked for.
struct BrokerOptions {
    std::optional<BrokerAddress> address;  // none: no broker
    std::string passwordFile;              // empty: no password
    bool commands = false;                 // PREFIX/command is read
    bool operator==(const BrokerOptions&) const = default;
};

// How the scale is read beyond the default; none: the weight frames as they always were, and
// nothing is ever written to the line.
struct ScaleOptions {
    std::optional<ScaleProfile> profile;
    int askEveryMs = 0;  // 0: the request goes once a tick
    bool operator==(const ScaleOptions&) const = default;
};

struct Options {
    std::string dir;
    std::vector<PortOption> ports;
    ShowMode showMode = ShowMode::Normal;
    PublishingOptions publishing;
    ServeOptions serve;
    BrokerOptions broker;
    ScaleOptions scale;
    bool settings = false;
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

// `args` without the program name; what is not given comes from `defaults`.
CommandLine parseCommandLine(const std::vector<std::string>& args, const ProgramDefaults& defaults);

std::string helpText(const std::string& programName, const ProgramDefaults& defaults);

}  // namespace tolvek
