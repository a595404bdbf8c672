#include "scale-sim/sim_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "scale-sim/frames.h"

namespace tolvek::sim {
namespace {

constexpr std::array<std::string_view, 10> kValueOptions = {
    "--device",    "--link", "--scenario", "--weight",   "--frames",
    "--frame-end", "--line", "--rate",     "--duration", "--send-log"};

std::optional<double> positiveNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

// Applies one option and its value; returns the error text, empty when it was taken.
std::string applyOption(SimOptions& options, std::string_view name, const std::string& value) {
    if (name == "--device") {
        options.device = value;
    } else if (name == "--link") {
        options.link = value;
    } else if (name == "--scenario") {
        const auto scenario = scenarioFromName(value);
        if (!scenario) {
            return "--scenario: unknown scenario '" + value + "' (steady, pour, statuses, noise)";
        }
        options.scenario = *scenario;
    } else if (name == "--weight") {
        const auto weight = decodeEscapes(value);
        if (!weight || weight->size() != 6) {
            return "--weight: needs exactly six characters, got '" + value + "'";
        }
        options.weight = *weight;
    } else if (name == "--frames") {
        options.framesFile = value;
    } else if (name == "--frame-end") {
        const auto end = frameEndFromText(value);
        if (!end) {
            return "--frame-end: malformed escape in '" + value + "'";
        }
        options.frameEnd = *end;
    } else if (name == "--line") {
        const auto line = lineFormatFromText(value);
        if (!line) {
            return "--line: expected BAUD,PARITY,DATA,STOP such as 4800,n,8,2, got '" + value + "'";
        }
        options.line = *line;
    } else if (name == "--rate") {
        options.rate = positiveNumber(value);
        if (!options.rate) {
            return "--rate: expected a positive number of frames a second, got '" + value + "'";
        }
    } else if (name == "--duration") {
        options.duration = positiveNumber(value);
        if (!options.duration) {
            return "--duration: expected a positive number of seconds, got '" + value + "'";
        }
    } else if (name == "--send-log") {
        options.sendLog = value;
    } else {
        return "unknown option '" + std::string(name) + "'";
    }
    return {};
}

}  // namespace

ParsedOptions parseSimOptions(const std::vector<std::string>& args) {
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--silent") {
            options.silent = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (std::find(kValueOptions.begin(), kValueOptions.end(), name) == kValueOptions.end()) {
            return {
                std::nullopt,
                (arg.starts_with("-") ? "unknown option '" : "unexpected argument '") + name + "'"};
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return {std::nullopt, name + ": missing value"};
        }
        if (std::string error = applyOption(options, name, value); !error.empty()) {
            return {std::nullopt, error};
        }
    }
    return {options, {}};
}

std::string usageText() {
    return R"(Usage: scale-sim [OPTIONS]

Simulates a weighing scale on a serial line. Opens a new pseudo-terminal (or the device
given with --device), prints on standard output, as one line, the path of the device that
the reading program should open, and sends frames until stopped. Each frame is a status
letter (E M D F O A I @ U), six weight characters and a frame end, CR LF by default.

Options:
  --scenario NAME    what the scale sends (default: steady)
                       steady    status E and the --weight, frame after frame
                       pour      goods poured in and taken off, over and over (20 s):
                                 empty, rising (M), full at 012500 (E), falling (M), empty
                       statuses  every status letter in turn, E M D F O A I @ U, 2 s each
                       noise     lower-case statuses, STX-led frames and frames cut short,
                                 between good E frames
  --weight SIX       the six weight characters of steady and noise (default: 001250)
  --frames FILE      send the lines of FILE instead, one frame per line, over and over;
                     the frame end is added to each; escapes \r \n \t \0 \\ \xHH work
  --frame-end END    crlf (default), cr, lf, none, or escaped text such as '\x03\r\n'
  --line B,P,D,S     the line format that paces the frames (default: 4800,n,8,2, which
                     carries 4800 / (1 start + 8 data + 2 stop) = 436 bytes a second);
                     with --device it is also applied to the device
  --rate N           send N frames a second instead of pacing like the line
  --send-log FILE    write a line to FILE for each frame as it has been sent: the time
                     (CLOCK_MONOTONIC, nanoseconds) and the frame without its end
  --silent           send nothing, only hold the line (a scale that is switched off)
  --device PATH      send on this device (a serial port, or one end of a socat pair)
                     instead of a new pseudo-terminal
  --link PATH        also make PATH a symbolic link to the device (replacing an older
                     link there); removed on exit
  --duration SECS    stop after SECS seconds (default: run until stopped)
  -h, --help         show this text

While nobody has the pseudo-terminal open, frames are dropped, as on a real line with no
listener, so a program that opens it later reads fresh frames. Ctrl-C (SIGINT), SIGTERM
and SIGHUP stop the simulator cleanly with exit code 0. A refused command line exits
with code 2, a device or link that cannot be set up with code 1.

Example:
  scale-sim --scenario pour --link /tmp/scale
  tolvek1s --port COM1=/tmp/scale
)";
}

}  // namespace tolvek::sim
