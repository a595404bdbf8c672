#include "platform/program_entry.h"

#include <QApplication>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "base/failure.h"
#include "ui/qt/program.h"

namespace tolvek {

int runProgram(int argc, char** argv) {
    const std::string programName = argc > 0 ? argv[0] : "tolvek1s";
    const CommandLine commandLine =
        parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!commandLine.ok()) {
        std::cerr << "tolvek1s: " << commandLine.error << '\n';
        return kExitUsage;
    }
    const Options& options = commandLine.options;
    if (options.help) {
        std::cout << helpText("tolvek1s");
        return 0;
    }
    if (options.version) {
        std::cout << "tolvek1s " << TOLVEK_VERSION << '\n';
        return 0;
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

    std::unique_ptr<QtProgram> program;
    try {
        program = std::make_unique<QtProgram>(options, std::cerr);
    } catch (const Failure& failure) {
        return reportStartupFailure(failure.kindName(), failure.message(), std::cerr);
    } catch (const std::exception& failure) {
        return reportStartupFailure("Exception", failure.what(), std::cerr);
    }
    return program->run();
}

}  // namespace tolvek
