#include "platform/program_entry.h"

// The common controls' header needs the Windows headers before it.
#include "platform/win32/windows_api_win32.h"

#include <commctrl.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/one_copy.h"
#include "app/options.h"
#include "app/tolvek1s_form.h"
#include "base/failure.h"
#include "platform/stale_temporary_files.h"
#include "platform/win32/folder_claim_win32.h"
#include "platform/win32/standard_streams_win32.h"
#include "ui/win32/program_win32.h"
#include "ui/win32/running_copy_win32.h"
#include "ui/win32/show_mode_win32.h"

namespace tolvek {
namespace {

// What the program has to say before any window: on the console or redirected output it was
// started with, else in a box (a program started from Explorer has neither).
void say(DWORD which, const std::string& text, UINT icon) {
    const HANDLE handle = ::GetStdHandle(which);
    if (leadsSomewhere(handle)) {
        HandleStream(handle) << text << std::flush;
    } else {
        ::MessageBoxA(nullptr, text.c_str(), kApplicationTitle, MB_OK | icon);
    }
}

}  // namespace

int runProgram(int argc, char** argv) {
    useParentConsole();
    const CommandLine commandLine = parseCommandLine(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), kWindowsProgram);
    if (!commandLine.ok()) {
        say(STD_ERROR_HANDLE, "tolvek1s: " + commandLine.error + "\n", MB_ICONSTOP);
        return kExitUsage;
    }
    Options options = commandLine.options;
    if (options.help) {
        say(STD_OUTPUT_HANDLE, helpText("tolvek1s", kWindowsProgram), MB_ICONINFORMATION);
        return 0;
    }
    if (options.version) {
        say(STD_OUTPUT_HANDLE, std::string("tolvek1s ") + TOLVEK_VERSION + "\n",
            MB_ICONINFORMATION);
        return 0;
    }
    options.showMode = startShowMode(options.showMode);

    // --dir must name a folder, and one copy runs for it: a later start brings that copy's
    // window to the front and ends, without a window, a file or the port of its own.
    const std::string refusal = folderOptionError(options.dir, folderKindOf(options.dir));
    if (!refusal.empty()) {
        say(STD_ERROR_HANDLE, "tolvek1s: " + refusal + "\n", MB_ICONSTOP);
        return kExitUsage;
    }
    const std::uint64_t key = folderKey(folderIdentity(options.dir));
    std::optional<FolderClaim> claim;
    try {
        claim = FolderClaim::take(options.dir);
    } catch (const Failure& failure) {
        HandleStream err;
        return reportStartupFailure(failure.kindName(), failure.message(), err);
    }
    if (!claim) {
        if (!raiseRunningCopy(key)) {
            say(STD_ERROR_HANDLE, "tolvek1s: " + anotherCopyRunsText(options.dir) + "\n",
                MB_ICONINFORMATION);
        }
        return 0;
    }
    removeStaleTemporaryFiles(options.dir, kWeightFileName);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    // Boxes beyond the cap go to standard error, or nowhere without one.
    HandleStream overflow;
    std::unique_ptr<Win32Program> program;
    try {
        program = std::make_unique<Win32Program>(options, overflow);
    } catch (const Failure& failure) {
        return reportStartupFailure(failure.kindName(), failure.message(), overflow);
    } catch (const std::exception& failure) {
        return reportStartupFailure("Exception", failure.what(), overflow);
    }
    markWindowForFolder(program->window().handle(), key);
    return program->run();
}

}  // namespace tolvek
