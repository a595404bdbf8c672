// Weights travelling from the simulated scale through the program into Peso.txt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "scale-sim/frames.h"

namespace tolvek::e2e {
namespace {

const std::string kConfigCom1 = "mode:com1,4800,n,8,2\r\n";

TEST(WeightFlow, SteadyScaleAtTheLinesPaceIsPublishedAsTheSixWeightBytes) {
    TempDir dir;
    writeConfig(dir, kConfigCom1);
    Scale scale({"--weight", "004321"});  // 4800 8N2: 436 bytes a second
    SpawnedProcess program(programLaunch(dir, {"COM1=" + scale.device()}));

    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "004321"); }, kFewTicks))
        << readBytes(dir.file("Peso.txt"));
    EXPECT_TRUE(program.running()) << readBytes(dir.file("program.log"));
}

// A scale whose weight rises frame after frame: the weight file moves with it, every value
// it holds is one the scale sent, in the order sent.
TEST(WeightFlow, PublishedWeightsFollowTheScaleInOrder) {
    TempDir dir;
    writeConfig(dir, kConfigCom1);
    std::string frames;
    for (long weight = 1; weight <= 200; ++weight) {
        frames += "E" + sim::weightText(weight) + "\n";
    }
    writeBytes(dir.file("frames.txt"), frames);
    Scale scale({"--frames", dir.file("frames.txt"), "--rate", "3"});
    SpawnedProcess program(programLaunch(dir, {"COM1=" + scale.device()}));

    std::vector<std::string> seen;
    waitUntil(
        [&] {
            const std::string now = readBytes(dir.file("Peso.txt"));
            if (!now.empty() && now != "\r\n" && (seen.empty() || seen.back() != now)) {
                seen.push_back(now);
            }
            return seen.size() >= 4;
        },
        20s);
    ASSERT_GE(seen.size(), 4u) << readBytes(dir.file("program.log"));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].size(), 6u) << seen[i];
        EXPECT_EQ(seen[i].find_first_not_of("0123456789"), std::string::npos) << seen[i];
        if (i > 0) {
            EXPECT_GT(seen[i], seen[i - 1]);
        }
    }
}

TEST(WeightFlow, StatusOPublishesTheDashText) {
    TempDir dir;
    writeConfig(dir, kConfigCom1);
    writeBytes(dir.file("frames.txt"), "O000000\n");
    Scale dashes({"--frames", dir.file("frames.txt"), "--rate", "5"});
    SpawnedProcess program(programLaunch(dir, {"COM1=" + dashes.device()}));
    EXPECT_TRUE(waitUntil([&] { return fileHolds(dir, "Peso.txt", "- - - - - -"); }, kFewTicks))
        << readBytes(dir.file("Peso.txt"));
}

}  // namespace
}  // namespace tolvek::e2e
