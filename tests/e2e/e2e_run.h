#pragma once
// What the end-to-end tests share: the scale simulator and the real program as child
// processes, a temporary folder standing for drive C, and checks on the files and the line.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/device_is_free.h"
#include "support/pty_pair.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek::e2e {

using test::deviceIsFree;

using namespace std::chrono_literals;
using test::LaunchPlan;
using test::readBytes;
using test::SpawnedProcess;
using test::TempDir;
using test::waitUntil;
using test::writeBytes;

// Generous: a tick is a second, and the machine may be busy with other builds.
inline constexpr auto kFewTicks = 15s;

// A running scale simulator and the device it printed.
class Scale {
  public:
    explicit Scale(std::vector<std::string> args)
        : process_(LaunchPlan{SCALE_SIM_BINARY, std::move(args), {}, true, {}}) {
        const auto line = process_.readLine();
        if (!line || line->empty()) {
            throw std::runtime_error("scale-sim printed no device");
        }
        device_ = *line;
    }
    const std::string& device() const { return device_; }
    SpawnedProcess& process() { return process_; }

  private:
    SpawnedProcess process_;
    std::string device_;
};

// The real program on Qt's offscreen platform with its drive C in `dir`; its standard output
// and error go to program.log beside the two files.
inline LaunchPlan programLaunch(const TempDir& dir, const std::vector<std::string>& portMaps) {
    LaunchPlan plan{TOLVEK_BINARY,
                    {"--dir", dir.path().string()},
                    {{"QT_QPA_PLATFORM", "offscreen"}},
                    false,
                    dir.file("program.log")};
    for (const std::string& map : portMaps) {
        plan.args.push_back("--port");
        plan.args.push_back(map);
    }
    return plan;
}

inline void writeConfig(const TempDir& dir, const std::string& bytes) {
    // Written beside and renamed over, so that a tick never reads half a file.
    const std::string partial = dir.file("ConfigPorta.txt.partial");
    writeBytes(partial, bytes);
    if (::rename(partial.c_str(), dir.file("ConfigPorta.txt").c_str()) != 0) {
        throw std::runtime_error("rename ConfigPorta.txt failed");
    }
}

// The program on COM1, a pseudo-terminal the test writes as the scale, with the configuration
// mode:com1,4800,n,8,2 and `options` added. The line is made raw first, so that bytes written
// before the program has set it up pass unchanged.
inline LaunchPlan scaleLineLaunch(const TempDir& dir, const test::PtyPair& pty,
                                  const std::vector<std::string>& options) {
    pty.makeRaw();
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    LaunchPlan plan = programLaunch(dir, {"COM1=" + pty.slavePath()});
    plan.args.insert(plan.args.end(), options.begin(), options.end());
    return plan;
}

inline bool fileHolds(const TempDir& dir, const char* name, const std::string& bytes) {
    return ::access(dir.file(name).c_str(), F_OK) == 0 && readBytes(dir.file(name)) == bytes;
}

}  // namespace tolvek::e2e
