#pragma once
// One end-to-end run of the Windows program as a user meets it: a private X server with the
// openbox window manager (Wine stalls on focus changes without one), a fresh copy of the
// project's template Wine prefix whose drive C is a temporary folder and whose COM1 is a
// pseudo-terminal, and the real tolvek1s.exe (or another Windows program, such as the setup
// program) started in it through scripts/wine-run.
//
// The template prefix is made by `scripts/wine-prefix start` and the program by
// `scripts/build-windows`; scripts/test does both before the suite runs. A missing one is a
// failure with its reason, never a skip.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/x_desktop.h"

namespace tolvek::e2e {

using namespace std::chrono_literals;
using test::LaunchPlan;
using test::readBytes;
using test::SpawnedProcess;
using test::TempDir;
using test::waitUntil;
using test::writeBytes;

// A tick is a second; Wine and the machine's other work can make ticks late.
inline constexpr auto kFewTicks = 30s;

inline std::string fromEnvironment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The Windows build's folder: TOLVEK_WINDOWS_BUILD_DIR (relative to the sources unless
// absolute), as scripts/build-windows takes it, or build-windows.
inline std::string windowsBuildDir() {
    return (std::filesystem::path(TOLVEK_SOURCE_DIR) /
            fromEnvironment("TOLVEK_WINDOWS_BUILD_DIR", "build-windows"))
        .string();
}

using test::outputOf;

class WineSession {
  public:
    static constexpr char kMainWindowClientSize[] = "319x99";  // an outer 327x126 under Wine

    // COM1 is `com1Device` when given (a line the simulator holds the other end of), else the
    // pseudo-terminal com1() writes to.
    explicit WineSession(std::optional<std::string> com1Device = std::nullopt)
        : sourceDir_(TOLVEK_SOURCE_DIR), com1Device_(std::move(com1Device)) {
        exe_ = fromEnvironment("TOLVEK_WINDOWS_EXE", windowsBuildDir() + "/src/tolvek1s.exe");
        template_ = fromEnvironment("TOLVEK_WINE_ROOT", windowsBuildDir() + "/wine") + "/prefix";
        if (!std::filesystem::exists(exe_)) {
            throw std::runtime_error(exe_ + " is missing: run scripts/build-windows");
        }
        if (!std::filesystem::exists(template_ + "/system.reg")) {
            throw std::runtime_error(template_ + " is missing: run scripts/wine-prefix start");
        }
        copyPrefix();
    }
    ~WineSession() {
        // The copy's own server goes with the test; the X server and openbox with it.
        outputOf("wineserver", {"-k"}, {{"WINEPREFIX", prefix()}});
    }
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    // The folder that is drive C.
    const TempDir& driveC() const { return driveC_; }
    // The scale's end of COM1.
    const test::PtyPair& com1() const { return com1_; }
    std::string prefix() const { return (work_.path() / "prefix").string(); }
    std::string logPath() const { return work_.file("program.log"); }
    std::string log() const { return readBytes(logPath()); }

    // tolvek1s.exe with `args`; its standard output and error go to the log.
    std::unique_ptr<SpawnedProcess> start(std::vector<std::string> args = {}) {
        return startProgram(exe_, std::move(args));
    }

    // A Windows program, named by its Linux path or as Windows names it ("C:\\..."), with
    // `args`; its standard output and error go to the log.
    std::unique_ptr<SpawnedProcess> startProgram(const std::string& program,
                                                 std::vector<std::string> args = {}) {
        args.insert(args.begin(), program);
        return std::make_unique<SpawnedProcess>(
            LaunchPlan{sourceDir_ + "/scripts/wine-run",
                       std::move(args),
                       {{"DISPLAY", desktop_.display()}, {"TOLVEK_WINEPREFIX", prefix()}},
                       false,
                       logPath()});
    }

    // Runs a Windows program to its end: its exit code, or nullopt while it still runs at the
    // deadline.
    std::optional<int> run(const std::string& program, std::vector<std::string> args,
                           std::chrono::milliseconds deadline) {
        const auto process = startProgram(program, std::move(args));
        if (!process->waitForExit(deadline)) {
            return std::nullopt;
        }
        return process->exitCode();
    }

    // What `reg query KEY` prints in this prefix: the key's values, or Wine's "Unable to
    // find" when it is missing.
    std::string registryKey(const std::string& key) const {
        return outputOf(sourceDir_ + "/scripts/wine-run", {"reg", "query", key},
                        {{"TOLVEK_WINEPREFIX", prefix()}});
    }

    // What a Windows console program prints on standard output, run to its end in this session
    // (on its display, so that it can reach the windows shown there).
    std::string windowsProgramOutput(const std::string& program,
                                     std::vector<std::string> args) const {
        args.insert(args.begin(), program);
        return outputOf(sourceDir_ + "/scripts/wine-run", std::move(args),
                        {{"DISPLAY", desktop_.display()}, {"TOLVEK_WINEPREFIX", prefix()}});
    }

    // xdotool on this session's display; its output.
    std::string xdotool(std::vector<std::string> args) const {
        return desktop_.run("xdotool", std::move(args));
    }

    // The visible top-level windows titled exactly "Tolvek1s": the main window and the boxes.
    std::vector<std::string> windowsTitledTolvek1s() const { return windowsTitled("Tolvek1s"); }

    // The visible top-level windows titled exactly `title`.
    std::vector<std::string> windowsTitled(const std::string& title) const {
        return desktop_.windowsTitled(title);
    }

    // The top-level windows from the bottom up, as the window manager stacks them (its
    // client windows, in xdotool's decimal ids).
    std::vector<std::string> stackingOrder() const {
        const std::string output =
            desktop_.run("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
        std::vector<std::string> ids;
        for (std::size_t at = output.find("0x"); at != std::string::npos;
             at = output.find("0x", at + 2)) {
            ids.push_back(std::to_string(std::stoul(output.substr(at), nullptr, 16)));
        }
        return ids;
    }

    // wmctrl on this session's display (the window manager's view: -c closes, -a activates);
    // its output.
    std::string wmctrl(std::vector<std::string> args) const {
        return desktop_.run("wmctrl", std::move(args));
    }

    // Among the visible windows titled "Tolvek1s", the main window (told by its client area,
    // 319x99 under Wine's metrics for the outer 327x126), or "" when it is not shown.
    std::string mainWindow() const {
        for (const std::string& window : windowsTitledTolvek1s()) {
            if (clientSize(window) == kMainWindowClientSize) {
                return window;
            }
        }
        return "";
    }

    // The visible windows titled "Tolvek1s" but the main window: the open boxes.
    std::vector<std::string> boxesShown() const {
        std::vector<std::string> boxes;
        for (const std::string& window : windowsTitledTolvek1s()) {
            if (clientSize(window) != kMainWindowClientSize) {
                boxes.push_back(window);
            }
        }
        return boxes;
    }

    // The Linux path of this prefix's DOS device `name` ("com9"), a link to its device.
    std::string dosDevice(const std::string& name) const {
        return prefix() + "/dosdevices/" + name;
    }

    // "WIDTHxHEIGHT" of a window's client area as X sees it.
    std::string clientSize(const std::string& window) const {
        const std::string geometry = xdotool({"getwindowgeometry", window});
        const std::size_t at = geometry.find("Geometry: ");
        return at == std::string::npos
                   ? geometry
                   : geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
    }

  private:
    // A copy of the template made of hard links, with its own registry files, drive C in
    // driveC_ and COM1 on the pseudo-terminal.
    void copyPrefix() {
        SpawnedProcess copy(LaunchPlan{
            sourceDir_ + "/scripts/wine-prefix",
            {"copy", prefix(), driveC_.path().string(), com1Device_.value_or(com1_.slavePath())},
            {},
            false,
            work_.file("copy.log")});
        if (!copy.waitForExit(60s) || copy.exitCode() != 0) {
            throw std::runtime_error("cannot copy the Wine prefix " + template_ + ": " +
                                     readBytes(work_.file("copy.log")));
        }
    }

    std::string sourceDir_;
    std::optional<std::string> com1Device_;
    std::string exe_;
    std::string template_;
    TempDir work_;
    TempDir driveC_;
    test::PtyPair com1_;
    test::XDesktop desktop_;
};

}  // namespace tolvek::e2e
