#include "app/program_start.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "app/error_text.h"
#include "app/one_copy.h"
#include "app/program.h"
#include "app/program_settings_session.h"
#include "app/settings_arguments.h"
#include "base/failure.h"

namespace tolvek {
namespace {

constexpr char kProgramName[] = "tolvek1s";

enum class Stream { Out, Err };

// What the program has to say before its window opens: on the stream where it leads
// somewhere, else in a box.
void say(Platform& platform, WindowLayer& windows, Stream stream, NoticeKind kind,
         const std::string& text) {
    StandardStreams& streams = platform.streams();
    const bool out = stream == Stream::Out;
    if (out ? streams.outLeadsSomewhere() : streams.errLeadsSomewhere()) {
        (out ? streams.out() : streams.err()) << text << std::flush;
    } else {
        windows.showNotice(text, kind);
    }
}

// A line of the program's own on standard error.
void tell(Platform& platform, WindowLayer& windows, NoticeKind kind, const std::string& line) {
    say(platform, windows, Stream::Err, kind, std::string(kProgramName) + ": " + line + "\n");
}

// The command line over the settings file in the folder; what the file says is told on
// standard error.
Options settledOptions(const std::vector<std::string>& args, const ProgramDefaults& defaults,
                       SettingsFileReader& settings, std::ostream& err) {
    settings.refresh();
    const SettledCommandLine settled = withSettings(args, settings.current(), defaults);
    for (const std::string& note : settings.takeNews()) {
        err << kProgramName << ": " << note << "\n";
    }
    for (const SettingsProblem& problem : settled.leftOut) {
        err << kProgramName << ": " << problemText(settings.path(), problem) << "\n";
    }
    err << std::flush;
    settings.holdOptionsAsStarted();
    // Each of the file's options was taken only if the whole stayed well formed.
    return settled.commandLine.ok() ? settled.commandLine.options
                                    : parseCommandLine(args, defaults).options;
}

}  // namespace

int reportStartupFailure(std::string_view kind, std::string_view message, std::string_view call,
                         const std::string& module, std::ostream& err, WindowLayer& windows) {
    // The place: where start-up is reported from, as a code address.
    char place[32];
    std::snprintf(place, sizeof place, "%08" PRIXPTR,
                  reinterpret_cast<std::uintptr_t>(&reportStartupFailure));
    const std::string text = applicationErrorText(kind, module, place, message);
    err << kApplicationErrorCaption << ": " << text;
    if (!call.empty()) {
        err << " [" << call << "]";
    }
    err << std::endl;
    windows.showStartupFailure(text);
    return 1;
}

int runProgram(const std::vector<std::string>& args, Platform& platform, WindowLayer& windows,
               const PublicationServiceMakers& publishers) {
    const std::string programName = args.empty() ? kProgramName : args.front();
    const ProgramDefaults defaults = windows.defaults();
    const std::vector<std::string> programArgs(args.begin() + (args.empty() ? 0 : 1), args.end());
    const CommandLine commandLine = parseCommandLine(programArgs, defaults);
    if (!commandLine.ok()) {
        tell(platform, windows, NoticeKind::Error, commandLine.error);
        return kExitUsage;
    }
    Options options = commandLine.options;
    if (options.help) {
        say(platform, windows, Stream::Out, NoticeKind::Information,
            helpText(kProgramName, defaults));
        return 0;
    }
    if (options.version) {
        say(platform, windows, Stream::Out, NoticeKind::Information,
            std::string(kProgramName) + " " + TOLVEK_VERSION + "\n");
        return 0;
    }
    options.showMode = windows.startShowMode(options.showMode);

    // Before the window framework starts: the default folder is made where the system keeps
    // one per user, --dir must name a folder, and the folder is claimed for this copy. A
    // fault here is reported once the framework runs, in its box.
    std::unique_ptr<ClaimedFolder> claim;
    std::uint64_t key = 0;
    std::exception_ptr startFault;
    std::optional<SettingsFileReader> settings;
    bool editsForRunningCopy = false;
    try {
        if (defaults.makeDir && options.dir == defaults.dir) {
            std::filesystem::create_directories(options.dir);
        }
        const std::string refusal =
            folderOptionError(options.dir, platform.folderKind(options.dir));
        if (!refusal.empty()) {
            tell(platform, windows, NoticeKind::Error, refusal);
            return kExitUsage;
        }
        settings.emplace(platform.textFiles(), platform.formFiles(options.dir).settingsPath);
        const ShowMode showMode = options.showMode;  // the command line's alone
        options = settledOptions(programArgs, defaults, *settings, platform.streams().err());
        options.showMode = showMode;
        key = folderKey(platform.folderIdentity(options.dir));
        claim = platform.claimFolder(options.dir);
        if (claim == nullptr && options.settings) {
            editsForRunningCopy = true;
        } else if (claim == nullptr) {
            // Another copy runs for the folder: it is asked to come to the front, and this
            // start ends without a window, a file or the port.
            if (!windows.raiseRunningCopy(programName, key)) {
                tell(platform, windows, NoticeKind::Information, anotherCopyRunsText(options.dir));
            }
            return 0;
        }
        platform.removeStaleTemporaryFiles(options.dir, kWeightFileName);
    } catch (...) {
        startFault = std::current_exception();
    }

    windows.start(programName, options.frameworkArgs);
    if (editsForRunningCopy && !startFault) {
        // Another copy runs for the folder: its files are edited here and it takes them.
        ProgramSettingsSession session(
            platform.textFiles(), platform.formFiles(options.dir), defaults,
            [&platform] { return platform.systemPorts(); }, [] { return nullptr; });
        windows.runSettingsDialog(session);
        return 0;
    }
    std::unique_ptr<Program> program;
    std::unique_ptr<Hold> served;  // goes before the program
    try {
        if (startFault) {
            std::rethrow_exception(startFault);
        }
        program = std::make_unique<Program>(options, platform, windows, platform.streams().err(),
                                            publishers, std::move(settings));
        served = windows.serveRunningCopy(
            key, [&program] { return !program->application().terminated(); },
            platform.streams().err());
    } catch (const Failure& failure) {
        return reportStartupFailure(failure.kindName(), failure.message(), failure.call(),
                                    platform.programFileName(), platform.streams().err(), windows);
    } catch (const std::exception& failure) {
        return reportStartupFailure("Exception", failure.what(), {}, platform.programFileName(),
                                    platform.streams().err(), windows);
    }
    return program->run();
}

}  // namespace tolvek
