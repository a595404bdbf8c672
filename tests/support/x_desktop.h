#pragma once
// A private X server (Xvfb, 1024x768) and, when asked, the openbox window manager on it, for
// tests of real windows as a user meets them. Both end with the object. run() starts a helper
// (xdotool, xprop, xwininfo, wmctrl) on that display and gives its output.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek::test {

// Runs a helper command to its end and gives its standard output.
inline std::string outputOf(const std::string& program, std::vector<std::string> args,
                            std::vector<std::pair<std::string, std::string>> env = {}) {
    SpawnedProcess process(LaunchPlan{program, std::move(args), std::move(env), true, {}});
    std::string output = process.readAll(std::chrono::seconds(20));
    process.waitForExit(std::chrono::seconds(20));
    return output;
}

class XDesktop {
  public:
    explicit XDesktop(bool windowManager = true)
        : xvfb_(LaunchPlan{"Xvfb",
                           {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                           {},
                           true,
                           {}}) {
        const auto number = xvfb_.readLine(std::chrono::seconds(20));
        if (!number || number->empty()) {
            throw std::runtime_error("Xvfb reported no display");
        }
        display_ = ":" + *number;
        if (windowManager) {
            startWindowManager();
        }
    }
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    const std::string& display() const { return display_; }

    std::string run(const std::string& program, std::vector<std::string> args) const {
        return outputOf(program, std::move(args), {{"DISPLAY", display_}});
    }

    // The ids of the top-level windows titled exactly `title` (visible ones only, unless
    // `hiddenToo`), in xdotool's order.
    std::vector<std::string> windowsTitled(const std::string& title, bool hiddenToo = false) const {
        std::vector<std::string> args{"search"};
        if (!hiddenToo) {
            args.push_back("--onlyvisible");
        }
        args.insert(args.end(), {"--name", "^" + title + "$"});
        const std::string output = run("xdotool", args);
        std::vector<std::string> ids;
        for (std::size_t start = 0; start < output.size();) {
            const std::size_t end = output.find('\n', start);
            if (end > start) {
                ids.push_back(output.substr(start, end - start));
            }
            start = end + 1;
        }
        return ids;
    }

  private:
    // openbox manages the screen once it has announced itself on the root window. Should it
    // end before that, it is started again; if it never does, the error says what it wrote.
    void startWindowManager() {
        int starts = 0;
        const auto start = [&] {
            ++starts;
            openbox_.emplace(LaunchPlan{"openbox",
                                        {},
                                        {{"DISPLAY", display_}},
                                        false,
                                        logs_.file("openbox-" + std::to_string(starts) + ".log")});
        };
        start();
        const auto managed = [&] {
            if (run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                std::string::npos) {
                return true;
            }
            if (!openbox_->running()) {
                start();
            }
            return false;
        };
        if (!waitUntil(managed, std::chrono::seconds(60))) {
            std::string written;
            for (const std::string& name : logs_.names()) {
                written += "\n" + name + ": " + readBytes(logs_.file(name));
            }
            throw std::runtime_error("openbox did not take the screen " + display_ + " (started " +
                                     std::to_string(starts) + " times)" + written);
        }
    }

    TempDir logs_;
    SpawnedProcess xvfb_;
    std::optional<SpawnedProcess> openbox_;
    std::string display_;
};

}  // namespace tolvek::test
