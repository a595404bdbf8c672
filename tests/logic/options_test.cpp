#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvek {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, WellFormed) {
    const struct {
        Args args;
        std::string dir;
        std::vector<PortOption> ports;
        ShowMode showMode;
        Args frameworkArgs;
    } cases[] = {
        {{}, ".", {}, ShowMode::Normal, {}},
        {{"--dir", "/srv/c"}, "/srv/c", {}, ShowMode::Normal, {}},
        {{"--dir=rel/c"}, "rel/c", {}, ShowMode::Normal, {}},
        {{"--port", "COM1=/dev/ttyUSB0", "--port=com2=/dev/pts/3"},
         ".",
         {{"COM1", "/dev/ttyUSB0"}, {"com2", "/dev/pts/3"}},
         ShowMode::Normal,
         {}},
        {{"--port", "COM1=/dev/x=y"}, ".", {{"COM1", "/dev/x=y"}}, ShowMode::Normal, {}},
        {{"--maximized"}, ".", {}, ShowMode::Maximized, {}},
        {{"--minimized"}, ".", {}, ShowMode::Minimized, {}},
        {{"-platform", "offscreen", "--dir", "d", "-style=fusion", "--geometry", "10x10",
          "-reverse"},
         "d",
         {},
         ShowMode::Normal,
         {"-platform", "offscreen", "-style=fusion", "--geometry", "10x10", "-reverse"}},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = parseCommandLine(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.options.dir, c.dir);
        EXPECT_EQ(parsed.options.ports, c.ports);
        EXPECT_EQ(parsed.options.showMode, c.showMode);
        EXPECT_EQ(parsed.options.frameworkArgs, c.frameworkArgs);
        EXPECT_FALSE(parsed.options.version);
        EXPECT_FALSE(parsed.options.help);
    }
}

TEST(CommandLine, VersionAndHelp) {
    EXPECT_TRUE(parseCommandLine({"--version"}).options.version);
    EXPECT_TRUE(parseCommandLine({"--help"}).options.help);
    EXPECT_TRUE(parseCommandLine({"-h"}).options.help);
    EXPECT_NE(helpText("tolvek1s").find("--port NAME=DEVICE"), std::string::npos);
}

TEST(CommandLine, MalformedIsRefusedWithAClearMessage) {
    const struct {
        Args args;
        std::string mentions;
    } cases[] = {
        {{"--dir"}, "--dir"},
        {{"--dir="}, "--dir"},
        {{"--port"}, "NAME=DEVICE"},
        {{"--port", "COM1"}, "NAME=DEVICE"},
        {{"--port", "=/dev/ttyS0"}, "NAME=DEVICE"},
        {{"--port", "COM1="}, "NAME=DEVICE"},
        {{"--verbose"}, "'--verbose'"},
        {{"-x"}, "'-x'"},
        {{"--maximized=1"}, "'--maximized=1'"},
        {{"-reverse=1"}, "'-reverse=1'"},
        {{"-platform"}, "needs a value"},
        {{"stray"}, "'stray'"},
        {{"--maximized", "--minimized"}, "cannot be combined"},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = parseCommandLine(c.args);
        EXPECT_FALSE(parsed.ok()) << c.args.front();
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace tolvek
