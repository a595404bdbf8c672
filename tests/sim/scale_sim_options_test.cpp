/*
 * Feeds argument lists to parseSimOptions and checks what comes back: filled-in options when the
 * line is accepted, an error text when it is refused. Tests that expect acceptance assert the
 * optional before dereferencing it, since reading an empty one is undefined. Refusals sit in
 * tables that pair the arguments with a fragment the error must contain. The help text and the
 * listen-address parser are called directly, and no simulator process is started.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scale-sim/sim_options.h"

namespace tolvek::sim {
namespace {

TEST(ScaleSimOptions, DefaultsPaceLikeA4800Baud8N2LineWithSteadyCrLfFrames) {
    const ParsedOptions parsed = parseSimOptions({});
    ASSERT_TRUE(parsed.options);
    const SimOptions& options = *parsed.options;
    EXPECT_TRUE(options.device.empty());
    EXPECT_TRUE(options.link.empty());
    EXPECT_EQ(options.scenario, Scenario::steady);
    EXPECT_EQ(options.frameEnd, "\r\n");
    // The parentheses keep the commas inside the braces from splitting the value into several
    // macro arguments.
    EXPECT_EQ(options.line, (LineFormat{4800, 'n', 8, 2}));
    EXPECT_FALSE(options.rate);
    EXPECT_FALSE(options.duration);
    EXPECT_FALSE(options.silent);
    EXPECT_FALSE(options.help);
}

// Values come either as the next argument (--device) or joined by '=' (--link). --silent and
// --help take none. Asking for help does not cut the parse short: the other options still come
// back filled, with help as one more flag.
TEST(ScaleSimOptions, TakesEveryOptionInBothSpellings) {
    const ParsedOptions parsed =
        parseSimOptions({"--device", "/dev/ttyUSB0", "--link=/tmp/scale", "--scenario", "pour",
                         "--weight", "000042", "--frames=f.txt", "--frame-end", "lf", "--line",
                         "9600,e,7,1", "--rate=2.5", "--duration", "15", "--silent", "--help"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const SimOptions& options = *parsed.options;
    EXPECT_EQ(options.device, "/dev/ttyUSB0");
    EXPECT_EQ(options.link, "/tmp/scale");
    EXPECT_EQ(options.scenario, Scenario::pour);
    EXPECT_EQ(options.weight, "000042");
    EXPECT_EQ(options.framesFile, "f.txt");
    EXPECT_EQ(options.frameEnd, "\n");
    EXPECT_EQ(options.line, (LineFormat{9600, 'e', 7, 1}));
    EXPECT_EQ(options.rate, 2.5);
    EXPECT_EQ(options.duration, 15.0);
    EXPECT_TRUE(options.silent);
    EXPECT_TRUE(options.help);
}

TEST(ScaleSimOptions, RefusesBadCommandLinesNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string errorMentions;
    };
    // An option at the end of the line has no value left to take, hence the missing-value error.
    // 12345 is one character short of accepted weights such as 000042, and 4800,n,8 lacks the
    // fourth field, the stop bits.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--rate"}, "--rate: missing value"},
        {{"--rate", "0"}, "--rate"},
        {{"--rate", "fast"}, "--rate"},
        {{"--duration=-1"}, "--duration"},
        {{"--scenario", "spill"}, "--scenario"},
        {{"--weight", "12345"}, "--weight"},
        {{"--frame-end", "\\q"}, "--frame-end"},
        {{"--line", "4800,n,8"}, "--line"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parseSimOptions(c.args);
        EXPECT_FALSE(parsed.options) << c.args.front();
        EXPECT_NE(parsed.error.find(c.errorMentions), std::string::npos) << parsed.error;
    }
}

TEST(ScaleSimOptions, HelpNamesEveryOptionAndScenario) {
    const std::string help = usageText();
    // This list is kept by hand: a new option or scenario is not covered until its word is added.
    for (const char* word : {"--scenario", "--weight", "--frames", "--frame-end", "--line",
                             "--rate", "--device", "--link", "--duration", "--silent", "--help",
                             "steady", "pour", "statuses", "noise", "436"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(ScaleSimOptions, TakesTheProfileAndLineOptionsInBothSpellings) {
    // -00340 starts with a dash, yet it is taken as a value because it follows --weight.
    const ParsedOptions parsed = parseSimOptions(
        {"--scale", "ask-W-CR", "--replies=r.txt", "--received", "got.bin", "--split-gap=12.5",
         "--listen", "0.0.0.0:5001", "--scenario", "states", "--weight", "-00340"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const SimOptions& options = *parsed.options;
    EXPECT_EQ(options.profile, Profile::askWCR);
    EXPECT_EQ(options.repliesFile, "r.txt");
    EXPECT_EQ(options.receivedFile, "got.bin");
    EXPECT_EQ(options.splitGapMs, 12.5);
    EXPECT_EQ(options.listen, (ListenAddress{"0.0.0.0", 5001}));
    EXPECT_EQ(options.scenario, Scenario::states);

    const ParsedOptions defaults = parseSimOptions({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->profile, Profile::streamStatus);
    EXPECT_FALSE(defaults.options->listen);
    EXPECT_FALSE(defaults.options->splitGapMs);
}

// Walks the profile table itself, so a new entry is covered at once. Two profiles sharing a name
// would fail here, since a name parses to a single profile.
TEST(ScaleSimOptions, EveryProfileNameIsTakenAsWritten) {
    for (const ProfileInfo& info : allProfiles()) {
        const ParsedOptions parsed = parseSimOptions({"--scale", std::string(info.name)});
        ASSERT_TRUE(parsed.options) << info.name << ": " << parsed.error;
        EXPECT_EQ(parsed.options->profile, info.profile);
    }
}

TEST(ScaleSimOptions, ListenAddresses) {
    struct Case {
        std::string text;
        std::optional<ListenAddress> address;
    };
    const Case cases[] = {
        {"5001", ListenAddress{"127.0.0.1", 5001}},
        {"0", ListenAddress{"127.0.0.1", 0}},
        {"localhost:80", ListenAddress{"localhost", 80}},
        {"[::1]:0", ListenAddress{"::1", 0}},
        {"::1:0", std::nullopt},
        {"", std::nullopt},
        {":5001", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"65536", std::nullopt},
        {"port", std::nullopt},
        {"[::1]0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listenAddressFromText(c.text), c.address) << c.text;
    }
}

TEST(ScaleSimOptions, RefusesUnknownProfilesAndOptionsThatDoNotGoTogether) {
    struct Case {
        std::vector<std::string> args;
        std::string errorMentions;
    };
    // Names are case-sensitive: ask-w is unknown though ask-W exists. --frames is accepted with
    // the default profile but refused next to --replies or with ask-SI. 12.500 and abcdef both
    // have six characters, so the right length alone does not make a weight valid.
    const Case cases[] = {
        {{"--scale", "ask-w"}, "--scale: unknown profile 'ask-w'"},
        {{"--scale"}, "--scale: missing value"},
        {{"--split-gap", "0"}, "--split-gap"},
        {{"--split-gap", "soon"}, "--split-gap"},
        {{"--listen", "127.0.0.1"}, "--listen"},
        {{"--listen", "0", "--link", "/tmp/scale"}, "--listen does not combine"},
        {{"--device=/dev/ttyS0", "--listen", "0"}, "--listen does not combine"},
        {{"--frames", "f.txt", "--replies", "r.txt"}, "--frames and --replies"},
        {{"--scale", "ask-SI", "--frames", "f.txt"}, "--frames and --frame-end"},
        {{"--scale", "stream-ST", "--frame-end", "lf"}, "--frames and --frame-end"},
        {{"--scale", "ask-W", "--scenario", "statuses"}, "--scenario"},
        {{"--scale", "ask-Q", "--weight", "12.500"}, "--weight"},
        {{"--scenario", "states", "--weight", "abcdef"}, "--weight"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parseSimOptions(c.args);
        EXPECT_FALSE(parsed.options) << c.args.front();
        EXPECT_NE(parsed.error.find(c.errorMentions), std::string::npos) << parsed.error;
    }
}

TEST(ScaleSimOptions, HelpNamesTheProfileOptionsScenariosAndEveryProfile) {
    const std::string help = usageText();
    for (const char* word : {"--scale", "--replies", "--received", "--split-gap", "--listen",
                             "states", "motion", "overload", "underload", "tcp://"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    // These names come from the table, unlike the words above, so a new profile that the help
    // leaves out fails here.
    for (const ProfileInfo& info : allProfiles()) {
        EXPECT_NE(help.find(info.name), std::string::npos) << info.name;
    }
}

}  // namespace
}  // namespace tolvek::sim
