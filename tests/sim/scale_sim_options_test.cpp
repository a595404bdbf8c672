#include <gtest/gtest.h>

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
    EXPECT_EQ(options.line, (LineFormat{4800, 'n', 8, 2}));
    EXPECT_FALSE(options.rate);
    EXPECT_FALSE(options.duration);
    EXPECT_FALSE(options.silent);
    EXPECT_FALSE(options.help);
}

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
    for (const char* word : {"--scenario", "--weight", "--frames", "--frame-end", "--line",
                             "--rate", "--device", "--link", "--duration", "--silent", "--help",
                             "steady", "pour", "statuses", "noise", "436"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace tolvek::sim
