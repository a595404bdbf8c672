#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvek {
namespace {

using Args = std::vector<std::string>;

// Linux defaults with a window framework's options, as a window layer supplies them (the Qt
// layer's own table is tested with it).
ProgramDefaults withFramework() {
    ProgramDefaults defaults = kLinuxProgram;
    defaults.framework = {"Qt",
                          {{"platform", true}, {"style", true}, {"geometry", true}, {"reverse"}},
                          "-platform offscreen, -style fusion"};
    return defaults;
}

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
        const CommandLine parsed = parseCommandLine(c.args, withFramework());
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.options.dir, c.dir);
        EXPECT_EQ(parsed.options.ports, c.ports);
        EXPECT_EQ(parsed.options.showMode, c.showMode);
        EXPECT_EQ(parsed.options.frameworkArgs, c.frameworkArgs);
        EXPECT_FALSE(parsed.options.version);
        EXPECT_FALSE(parsed.options.help);
    }
}

// The Windows program: drive C is C:\ unless --dir names another folder, ports map to other
// Windows devices, and a framework's options are not options there.
TEST(CommandLine, WindowsDefaultsAndNoFrameworkOptions) {
    const CommandLine plain = parseCommandLine({}, kWindowsProgram);
    ASSERT_TRUE(plain.ok()) << plain.error;
    EXPECT_EQ(plain.options.dir, "c:\\");
    EXPECT_NE(helpText("tolvek1s", kWindowsProgram).find("in place of c:\\\n"), std::string::npos);

    const CommandLine given = parseCommandLine(
        {"--dir", "D:\\balanca", "--port", "COM1=COM7", "--minimized"}, kWindowsProgram);
    ASSERT_TRUE(given.ok()) << given.error;
    EXPECT_EQ(given.options.dir, "D:\\balanca");
    EXPECT_EQ(given.options.ports, (std::vector<PortOption>{{"COM1", "COM7"}}));
    EXPECT_EQ(given.options.showMode, ShowMode::Minimized);

    for (const Args& args : {Args{"-platform", "offscreen"}, Args{"-reverse"}}) {
        const CommandLine refused = parseCommandLine(args, kWindowsProgram);
        EXPECT_FALSE(refused.ok()) << args.front();
        EXPECT_NE(refused.error.find("unknown option '" + args.front() + "'"), std::string::npos)
            << refused.error;
    }
    const CommandLine badPort = parseCommandLine({"--port", "COM1"}, kWindowsProgram);
    EXPECT_NE(badPort.error.find("--port COM1=COM5"), std::string::npos) << badPort.error;
}

TEST(CommandLine, VersionAndHelp) {
    const ProgramDefaults linuxWithFramework = withFramework();
    for (const ProgramDefaults* defaults :
         {&kLinuxProgram, &linuxWithFramework, &kWindowsProgram}) {
        EXPECT_TRUE(parseCommandLine({"--version"}, *defaults).options.version);
        EXPECT_TRUE(parseCommandLine({"--help"}, *defaults).options.help);
        EXPECT_TRUE(parseCommandLine({"-h"}, *defaults).options.help);
        const std::string help = helpText("tolvek1s", *defaults);
        for (const char* option : {"--dir DIR", "--port NAME=DEVICE", "--maximized", "--minimized",
                                   "--version", "--help"}) {
            EXPECT_NE(help.find(option), std::string::npos) << option;
        }
        EXPECT_NE(help.find("(default: " + defaults->dirDescription + ")"), std::string::npos)
            << help;
        EXPECT_NE(help.find("--dir DIR            the folder that holds ConfigPorta.txt and "
                            "Peso.txt"),
                  std::string::npos)
            << help;
        // The framework's options, when it has any, are named on the usage line and at the end.
        const bool framework = !defaults->framework.options.empty();
        EXPECT_EQ(help.starts_with("Usage: tolvek1s [options] [Qt options]\n"), framework) << help;
        EXPECT_EQ(help.ends_with("\nQt's standard options work as well, e.g. -platform offscreen, "
                                 "-style fusion.\n"),
                  framework)
            << help;
        EXPECT_EQ(help.find("Qt") != std::string::npos, framework) << help;
    }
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
        const CommandLine parsed = parseCommandLine(c.args, withFramework());
        EXPECT_FALSE(parsed.ok()) << c.args.front();
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace tolvek

namespace tolvek {
namespace {

TEST(CommandLine, PublishingOptionsAreOffUnlessGiven) {
    EXPECT_EQ(parseCommandLine({}, kLinuxProgram).options.publishing, PublishingOptions{});
    const CommandLine given = parseCommandLine(
        {"--live", "--stable-only", "--dash-after", "2", "--log=/var/log/balanca.csv"},
        kLinuxProgram);
    ASSERT_TRUE(given.ok()) << given.error;
    EXPECT_EQ(given.options.publishing, (PublishingOptions{true, true, 2, "/var/log/balanca.csv"}));

    const struct {
        const char* what;
        std::vector<std::string> args;
    } refused[] = {
        {"dash-after without a value", {"--dash-after"}},
        {"dash-after zero", {"--dash-after", "0"}},
        {"dash-after negative", {"--dash-after=-3"}},
        {"dash-after with a unit", {"--dash-after", "5s"}},
        {"dash-after beyond a day", {"--dash-after", "86401"}},
        {"log without a file", {"--log"}},
        {"log empty", {"--log="}},
        {"live with a value", {"--live=1"}},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(parseCommandLine(r.args, kWindowsProgram).ok()) << r.what;
    }
}

}  // namespace
}  // namespace tolvek

namespace tolvek {
namespace {

TEST(CommandLine, ServeIsOffUnlessGivenAndTakesAHostAPortAndOrigins) {
    EXPECT_EQ(parseCommandLine({}, kLinuxProgram).options.serve, ServeOptions{});
    using Origins = std::vector<std::string>;
    const struct {
        const char* what;
        Args args;
        ServeOptions serve;
    } cases[] = {
        {"port alone: loopback", {"--serve", "8123"}, {true, "127.0.0.1", 8123, {}}},
        {"any free port", {"--serve=0"}, {true, "127.0.0.1", 0, {}}},
        {"host and port", {"--serve", "0.0.0.0:80"}, {true, "0.0.0.0", 80, {}}},
        {"a name", {"--serve", "localhost:65535"}, {true, "localhost", 65535, {}}},
        {"IPv6 in brackets", {"--serve", "[::1]:8123"}, {true, "::1", 8123, {}}},
        {"origins",
         {"--serve", "8123", "--allow-origin", "http://shop.example:8080",
          "--allow-origin=https://x"},
         {true, "127.0.0.1", 8123, Origins{"http://shop.example:8080", "https://x"}}},
    };
    for (const auto& c : cases) {
        for (const ProgramDefaults* defaults : {&kLinuxProgram, &kWindowsProgram}) {
            const CommandLine parsed = parseCommandLine(c.args, *defaults);
            ASSERT_TRUE(parsed.ok()) << c.what << ": " << parsed.error;
            EXPECT_EQ(parsed.options.serve, c.serve) << c.what;
        }
    }
    const std::string help = helpText("tolvek1s", kWindowsProgram);
    EXPECT_NE(help.find("--serve [HOST:]PORT"), std::string::npos) << help;
    EXPECT_NE(help.find("--allow-origin ORIGIN"), std::string::npos) << help;
}

TEST(CommandLine, MalformedServeValuesAreRefused) {
    const struct {
        const char* what;
        Args args;
        std::string mentions;
    } cases[] = {
        {"no value", {"--serve"}, "--serve [HOST:]PORT"},
        {"empty", {"--serve="}, "--serve [HOST:]PORT"},
        {"no port after the host", {"--serve", "127.0.0.1:"}, "--serve [HOST:]PORT"},
        {"no host before the colon", {"--serve", ":8123"}, "--serve [HOST:]PORT"},
        {"beyond 65535", {"--serve", "65536"}, "--serve [HOST:]PORT"},
        {"a name for the port", {"--serve", "http"}, "--serve [HOST:]PORT"},
        {"a sign", {"--serve", "-1"}, "--serve [HOST:]PORT"},
        {"IPv6 without brackets", {"--serve", "::1:8123"}, "in brackets"},
        {"origin without a scheme", {"--serve", "1", "--allow-origin", "shop.example"}, "ORIGIN"},
        {"origin with a path", {"--serve", "1", "--allow-origin", "http://shop/"}, "ORIGIN"},
        {"origin of another scheme", {"--serve", "1", "--allow-origin", "ftp://shop"}, "ORIGIN"},
        {"origin without a host", {"--serve", "1", "--allow-origin", "http://"}, "ORIGIN"},
        {"origin without --serve", {"--allow-origin", "http://shop"}, "needs --serve"},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = parseCommandLine(c.args, kLinuxProgram);
        EXPECT_FALSE(parsed.ok()) << c.what;
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos)
            << c.what << ": " << parsed.error;
    }
}

}  // namespace
}  // namespace tolvek

namespace tolvek {
namespace {

// A profile by name, its parts given on their own over it (or over stream-status), and the
// default: no profile at all.
TEST(CommandLine, ScaleProfileAndItsParts) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::optional<std::string> profile;  // the resolved profile's name
        std::string request;
        std::string frameEnd;
        std::string tare;
        int askEveryMs;
    } cases[] = {
        {"default", {}, std::nullopt, "", "", "", 0},
        {"by name", {"--scale", "ask-SI"}, "ask-SI", "SI\r\n", "\r\n", "T\r\n", 0},
        {"name in any case", {"--scale=ASK-q"}, "ask-Q", "Q\r\n", "\r\n", "T\r\n", 0},
        {"request over the profile",
         {"--scale", "ask-SI", "--request", "S\\r\\n", "--tare", ""},
         "ask-SI",
         "S\r\n",
         "\r\n",
         "",
         0},
        {"part alone changes stream-status",
         {"--request", "\\x05", "--frame-end", "etx"},
         "stream-status",
         "\x05",
         "\x03",
         "",
         0},
        {"ask every in live mode",
         {"--live", "--scale", "ask-W", "--ask-every", "250"},
         "ask-W",
         "W",
         "\r",
         "T",
         250},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.args, kLinuxProgram);
        ASSERT_TRUE(line.ok()) << c.name << ": " << line.error;
        const ScaleOptions& scale = line.options.scale;
        ASSERT_EQ(scale.profile.has_value(), c.profile.has_value()) << c.name;
        EXPECT_EQ(scale.askEveryMs, c.askEveryMs) << c.name;
        if (scale.profile) {
            EXPECT_EQ(scale.profile->name, *c.profile) << c.name;
            EXPECT_EQ(scale.profile->request, c.request) << c.name;
            EXPECT_EQ(scale.profile->frameEnd, c.frameEnd) << c.name;
            EXPECT_EQ(scale.profile->tare, c.tare) << c.name;
        }
    }
}

TEST(CommandLine, MalformedScaleOptionsAreRefused) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--scale", "mettler"}, "--scale needs a scale profile"},
        {{"--scale"}, "--scale needs a scale profile"},
        {{"--request", "W\\q"}, "--request takes bytes"},
        {{"--frame-end", "\\q"}, "--frame-end needs"},
        {{"--pattern", "(?<weight>[0-9]"}, "--pattern: not a valid regular expression"},
        {{"--pattern", "^[0-9]+$"}, "--pattern: the pattern needs a group named weight"},
        {{"--ask-every", "250"}, "--ask-every needs --scale or --request"},
        {{"--scale", "ask-SI", "--ask-every", "250"}, "--ask-every needs --live"},
        {{"--live", "--scale", "stream-ST", "--ask-every", "250"},
         "--ask-every needs --live and a request"},
        {{"--live", "--scale", "ask-SI", "--ask-every", "99"}, "from 100 to 3600000"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.args, kLinuxProgram);
        EXPECT_NE(line.error.find(c.says), std::string::npos) << c.says << " / " << line.error;
    }
}

TEST(CommandLine, HelpListsTheProfilesWithTheirBytes) {
    const std::string help = helpText("tolvek1s", kLinuxProgram);
    for (const char* line : {"  ask-SI         \"SI\\r\\n\" -> CR LF; \"T\\r\\n\", \"Z\\r\\n\"",
                             "  ask-ESC-P      \"\\x1BP\" -> CR LF; \"\\x1BT\", \"\\x1BV\"",
                             "  stream-status  streams -> CR or LF; as the scale is set"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    }
}

}  // namespace
}  // namespace tolvek
