// The Qt window layer's options on the Linux program's command line: each of Qt's standard
// options is handed on to Qt, and the help names them as before.

#include "ui/qt/qt_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace tolvek {
namespace {

ProgramDefaults qtProgram() {
    ProgramDefaults defaults = kLinuxProgram;
    defaults.framework = qtOptions();
    return defaults;
}

TEST(QtOptions, EveryStandardOptionIsHandedOnToQt) {
    for (const FrameworkOption& option : qtOptions().options) {
        const std::vector<std::string> args =
            option.takesValue ? std::vector<std::string>{"-" + option.name, "value", "--dir", "d"}
                              : std::vector<std::string>{"--" + option.name, "--dir", "d"};
        const CommandLine parsed = parseCommandLine(args, qtProgram());
        ASSERT_TRUE(parsed.ok()) << option.name << ": " << parsed.error;
        EXPECT_EQ(parsed.options.frameworkArgs,
                  std::vector<std::string>(args.begin(), args.end() - 2))
            << option.name;
        EXPECT_EQ(parsed.options.dir, "d") << option.name;
    }
    EXPECT_FALSE(parseCommandLine({"-notaqtoption"}, qtProgram()).ok());
}

TEST(QtOptions, HelpNamesQtsOptions) {
    const std::string help = helpText("tolvek1s", qtProgram());
    EXPECT_TRUE(help.starts_with("Usage: tolvek1s [options] [Qt options]\n")) << help;
    EXPECT_TRUE(
        help.ends_with("\n\nQt's standard options work as well, e.g. -platform offscreen, "
                       "-style fusion.\n"))
        << help;
}

}  // namespace
}  // namespace tolvek
