// scale-sim: a weighing scale on a serial line, for the demo and the end-to-end tests.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "scale-sim/frames.h"
#include "scale-sim/scale_line.h"
#include "scale-sim/send_loop.h"
#include "scale-sim/sim_options.h"

namespace {

using namespace tolvek::sim;

// One frame per line (LF or CR LF ended), escapes decoded. A malformed escape is an error.
std::vector<std::string> readFramesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("--frames: cannot read '" + path + "'");
    }
    std::vector<std::string> frames;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto bytes = decodeEscapes(line);
        if (!bytes) {
            throw std::runtime_error("--frames: malformed escape on line " +
                                     std::to_string(number) + " of '" + path + "'");
        }
        frames.push_back(*bytes);
    }
    if (frames.empty()) {
        throw std::runtime_error("--frames: '" + path + "' holds no frame");
    }
    return frames;
}

int run(const SimOptions& options) {
    FramePlan plan{options.scenario, options.weight, options.frameEnd, {}};
    if (!options.framesFile.empty()) {
        plan.fileFrames = readFramesFile(options.framesFile);
    }
    const ScaleLine line = options.device.empty()
                               ? ScaleLine::openPseudoTerminal()
                               : ScaleLine::openDevice(options.device, options.line);
    std::optional<DeviceLink> link;
    if (!options.link.empty()) {
        link.emplace(options.link, line.path());
    }
    std::cout << line.path() << std::endl;
    if (options.silent) {
        waitForStop(options.duration);
    } else {
        std::ofstream sendLog;
        if (!options.sendLog.empty()) {
            sendLog.open(options.sendLog, std::ios::trunc);
            if (!sendLog) {
                throw std::runtime_error("--send-log: cannot write '" + options.sendLog + "'");
            }
        }
        sendFrames(line, plan,
                   SendPace{bytesPerSecond(options.line), options.rate, options.duration},
                   options.sendLog.empty() ? nullptr : &sendLog);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cerr << "scale-sim: " << parsed.error << "\nTry 'scale-sim --help'.\n";
        return 2;
    }
    if (parsed.options->help) {
        std::cout << usageText();
        return 0;
    }
    try {
        // Blocked before anything is set up, so that a stop signal always ends in a clean exit.
        blockStopSignals();
        return run(*parsed.options);
    } catch (const std::exception& error) {
        std::cerr << "scale-sim: " << error.what() << "\n";
        return 1;
    }
}
