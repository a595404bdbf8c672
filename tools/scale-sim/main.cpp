// scale-sim: a weighing scale on a serial line, for the demo and the end-to-end tests.

#include <fcntl.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/posix/unique_fd_posix.h"
#include "scale-sim/escaped_lines.h"
#include "scale-sim/scale_line.h"
#include "scale-sim/scale_readings.h"
#include "scale-sim/send_loop.h"
#include "scale-sim/sim_options.h"
#include "scale-sim/simulated_scale.h"
#include "scale-sim/tcp_line.h"

namespace {

using namespace tolvek::sim;
using tolvek::UniqueFd;

// A file's content that makes the command line unusable: exit code 2, like a bad option.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads in binary, so that CR and control bytes reach the decoder as they are. `option` only names
// the option in the message. A file that cannot be opened ends in exit code 1, also for --replies,
// whose content errors end in 2.
std::string readWholeFile(const std::string& option, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(option + ": cannot read '" + path + "'");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One frame per line (LF or CR LF ended), escapes decoded. A malformed escape is an error.
std::vector<std::string> readFramesFile(const std::string& path) {
    const EscapedLines frames = decodeEscapedLines(readWholeFile("--frames", path));
    if (frames.malformedLine != 0) {
        throw std::runtime_error("--frames: malformed escape on line " +
                                 std::to_string(frames.malformedLine) + " of '" + path + "'");
    }
    // Only a file of zero bytes gets here, since a single blank line already counts as one empty
    // frame.
    if (frames.lines.empty()) {
        throw std::runtime_error("--frames: '" + path + "' holds no frame");
    }
    return frames.lines;
}

// One reply per line, escapes decoded; malformed escapes and an empty file are usage errors.
std::vector<std::string> readRepliesFile(const std::string& path) {
    const EscapedLines replies = decodeEscapedLines(readWholeFile("--replies", path));
    if (replies.malformedLine != 0) {
        throw UsageError("--replies: malformed escape on line " +
                         std::to_string(replies.malformedLine) + " of '" + path +
                         "' (escapes: \\r \\n \\t \\0 \\\\ \\xHH)");
    }
    if (replies.lines.empty()) {
        throw UsageError("--replies: '" + path + "' holds no reply");
    }
    return replies.lines;
}

// Reads the files before run() opens any line, so a bad file ends the program before an address is
// printed. A weight text that hundredthsFromWeightText() gives no value for counts as 0 in the
// setup, while the frame plan keeps the text itself.
SimulatedScale makeScale(const SimOptions& options) {
    ScaleSetup setup{options.profile,
                     FramePlan{options.scenario, options.weight, options.frameEnd, {}},
                     hundredthsFromWeightText(options.weight).value_or(0),
                     {}};
    if (!options.framesFile.empty()) {
        setup.plan.fileFrames = readFramesFile(options.framesFile);
    }
    if (!options.repliesFile.empty()) {
        setup.replies = readRepliesFile(options.repliesFile);
    }
    return SimulatedScale(std::move(setup));
}

UniqueFd openReceivedFile(const std::string& path) {
    if (path.empty()) {
        return UniqueFd();
    }
    // O_APPEND keeps what an earlier run recorded, whereas the send log in run() starts empty each
    // time.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        throw std::system_error(errno, std::generic_category(), "open(--received " + path + ")");
    }
    return fd;
}

// A listening address wins over a device, and with neither a pseudo-terminal is made. Only a
// device gets options.line as its settings, but run() derives the pace from that format for every
// kind of link.
std::unique_ptr<ScaleLink> openLink(const SimOptions& options) {
    if (options.listen) {
        return std::make_unique<TcpLine>(
            TcpLine::listen(options.listen->host, options.listen->port));
    }
    return std::make_unique<ScaleLine>(options.device.empty()
                                           ? ScaleLine::openPseudoTerminal()
                                           : ScaleLine::openDevice(options.device, options.line));
}

// Sets everything up in an order that others can rely on: the files are read and the line and its
// symbolic link exist before the address is printed.
int run(const SimOptions& options) {
    SimulatedScale scale = makeScale(options);
    const UniqueFd received = openReceivedFile(options.receivedFile);
    const std::unique_ptr<ScaleLink> link = openLink(options);
    // Declared after `link` and so destroyed before it: the symbolic link is dealt with while the
    // line it points to is still open.
    std::optional<DeviceLink> deviceLink;
    if (!options.link.empty()) {
        deviceLink.emplace(options.link, link->address());
    }
    // endl flushes, so a program that reads the address through a pipe gets it at once.
    std::cout << link->address() << std::endl;
    std::ofstream sendLog;
    // A silent run neither creates the send log nor empties an existing one.
    if (!options.sendLog.empty() && !options.silent) {
        sendLog.open(options.sendLog, std::ios::trunc);
        if (!sendLog) {
            throw std::runtime_error("--send-log: cannot write '" + options.sendLog + "'");
        }
    }
    // The settings carry a plain pointer to sendLog and the bare descriptor of `received`; both
    // owners are locals here, so they outlive the call.
    runScale(*link, scale,
             RunSettings{SendPace{bytesPerSecond(options.line), options.rate, options.duration},
                         options.splitGapMs, options.silent, sendLog.is_open() ? &sendLog : nullptr,
                         received.get()});
    return 0;
}

}  // namespace

// Exit codes: 0 after a finished run or --help, 2 for bad options or bad content of a replies
// file, 1 for any other exception derived from std::exception.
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
    } catch (const UsageError& error) {
        // This handler has to stand before the one for std::exception, a base of UsageError, which
        // would otherwise take the error and return 1.
        std::cerr << "scale-sim: " << error.what() << "\nTry 'scale-sim --help'.\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "scale-sim: " << error.what() << "\n";
        return 1;
    }
}
