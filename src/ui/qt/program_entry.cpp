#include "platform/program_entry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/one_copy.h"
#include "app/options.h"
#include "app/tolvek1s_form.h"
#include "base/failure.h"
#include "platform/posix/folder_claim_posix.h"
#include "platform/posix/termination_signals_posix.h"
#include "platform/stale_temporary_files.h"
#include "ui/qt/program.h"
#include "ui/qt/qt_options.h"
#include "ui/qt/running_copy.h"

namespace tolvek {
namespace {

// The menu entry starts `env TOLVEK1S_MENU_START=1 tolvek1s`: with no --dir, such a start
// keeps the two files in the per-user folder $XDG_DATA_HOME/tolvek1s (by default
// ~/.local/share/tolvek1s) instead of whatever folder the desktop started it in.
std::optional<std::string> menuStartFolder() {
    const char* menuStart = std::getenv("TOLVEK1S_MENU_START");
    if (menuStart == nullptr || std::string(menuStart) != "1") {
        return std::nullopt;
    }
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {  // a relative one is ignored
        return std::string(dataHome) + "/tolvek1s";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::nullopt;
    }
    return std::string(home) + "/.local/share/tolvek1s";
}

ProgramDefaults programDefaults(const std::optional<std::string>& menuFolder) {
    ProgramDefaults defaults = kLinuxProgram;
    defaults.framework = qtOptions();
    if (menuFolder) {
        defaults.dir = *menuFolder;
        defaults.dirDescription = *menuFolder;
    }
    return defaults;
}

// Another copy runs for the folder: it is asked to come to the front, and this start ends
// without a window, a file or the port.
int handOverToRunningCopy(std::string programName, const std::string& dir,
                          const QString& serverName) {
    int argc = 1;
    char* argv[] = {programName.data(), nullptr};
    const QCoreApplication core(argc, argv);
    if (!askToRaise(serverName)) {
        std::cerr << "tolvek1s: " << anotherCopyRunsText(dir) << '\n';
    }
    return 0;
}

}  // namespace

int runProgram(int argc, char** argv) {
    ignoreBrokenPipes();
    const std::string programName = argc > 0 ? argv[0] : "tolvek1s";
    const std::optional<std::string> menuFolder = menuStartFolder();
    const ProgramDefaults defaults = programDefaults(menuFolder);
    const CommandLine commandLine = parseCommandLine(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), defaults);
    if (!commandLine.ok()) {
        std::cerr << "tolvek1s: " << commandLine.error << '\n';
        return kExitUsage;
    }
    const Options& options = commandLine.options;
    if (options.help) {
        std::cout << helpText("tolvek1s", defaults);
        return 0;
    }
    if (options.version) {
        std::cout << "tolvek1s " << TOLVEK_VERSION << '\n';
        return 0;
    }

    // Before Qt starts: the menu start's folder is made, --dir must name a folder, and the
    // folder is claimed for this copy. A fault here is reported once Qt runs, in its box.
    std::optional<FolderClaim> claim;
    QString serverName;
    std::exception_ptr startFault;
    try {
        if (menuFolder && options.dir == *menuFolder) {
            std::filesystem::create_directories(*menuFolder);  // the first start makes it
        }
        const std::string refusal = folderOptionError(options.dir, folderKindOf(options.dir));
        if (!refusal.empty()) {
            std::cerr << "tolvek1s: " << refusal << '\n';
            return kExitUsage;
        }
        serverName =
            QString::fromStdString(localServerName(folderKey(folderIdentity(options.dir))));
        claim = FolderClaim::take(options.dir);
        if (!claim) {
            return handOverToRunningCopy(programName, options.dir, serverName);
        }
        removeStaleTemporaryFiles(options.dir, kWeightFileName);
    } catch (...) {
        startFault = std::current_exception();
    }

    // Qt gets the program name and its own options only.
    std::vector<std::string> qtArgs{programName};
    qtArgs.insert(qtArgs.end(), options.frameworkArgs.begin(), options.frameworkArgs.end());
    std::vector<char*> qtArgv;
    for (std::string& arg : qtArgs) {
        qtArgv.push_back(arg.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size());
    // The window keeps its pixel size on every screen; only the font follows the resolution.
    // A scaling the user asks for explicitly still applies.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING") &&
        !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QApplication application(qtArgc, qtArgv.data());
    // The installed menu entry and icon (tolvek1s.desktop, the theme's "tolvek1s").
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvek1s"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvek1s")));

    std::unique_ptr<QtProgram> program;
    // Serves the requests of later starts for this folder until the program ends.
    std::unique_ptr<RaiseServer> raiseServer;
    try {
        if (startFault) {
            std::rethrow_exception(startFault);
        }
        raiseServer = std::make_unique<RaiseServer>(serverName, [&program] {
            if (program != nullptr && !program->application().terminated()) {
                bringToFront(program->window());
            }
        });
        if (!raiseServer->listening()) {
            std::cerr << "tolvek1s: " << raiseServer->error().toStdString() << '\n';
        }
        program = std::make_unique<QtProgram>(options, std::cerr);
    } catch (const Failure& failure) {
        return reportStartupFailure(failure.kindName(), failure.message(), std::cerr);
    } catch (const std::exception& failure) {
        return reportStartupFailure("Exception", failure.what(), std::cerr);
    }
    return program->run();
}

}  // namespace tolvek
