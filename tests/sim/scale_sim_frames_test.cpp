/*
 * Checks by value the functions that turn text and numbers into what the simulated scale sends,
 * and how fast. No simulator runs and no clock is read: a frame comes from a plan, a frame number
 * and the elapsed seconds, all passed in, so a test can jump straight to any moment of a scenario.
 * A plan holds the scenario, the weight text, the frame end and the frames taken from a file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scale-sim/frames.h"
#include "scale-sim/line_pace.h"
#include "scale-sim/scenarios.h"

namespace tolvek::sim {
namespace {

TEST(ScaleSimEscapes, DecodesControlBytesAndRefusesMalformedEscapes) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    // In the texts the doubled backslashes leave escapes for the decoder; the expected bytes use
    // the compiler's own. The literal after \x02 is split because E would otherwise count as a hex
    // digit. The zero byte needs the explicit length 7 (E, 1, 2, zero, 4, 5, 6), and shows that \0
    // takes no octal digits after it.
    const Case cases[] = {
        {"E001250", "E001250"},
        {"\\x02E001250\\r\\n", std::string("\x02"
                                           "E001250\r\n")},
        {"E12\\0"
         "456",
         std::string("E12\0"
                     "456",
                     7)},
        {"a\\\\b\\tc\\xfF", "a\\b\tc\xff"},
        {"trailing\\", std::nullopt},
        {"\\q", std::nullopt},
        {"\\x4", std::nullopt},
        {"\\xg0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeEscapes(c.text), c.bytes) << c.text;
    }
}

TEST(ScaleSimFrames, FrameEndsWeightsAndFrames) {
    EXPECT_EQ(frameEndFromText("crlf"), "\r\n");
    EXPECT_EQ(frameEndFromText("CR"), "\r");
    EXPECT_EQ(frameEndFromText("lf"), "\n");
    // An empty frame end is a valid result, distinct from the nullopt of a malformed text.
    EXPECT_EQ(frameEndFromText("none"), "");
    EXPECT_EQ(frameEndFromText("\\x03\\r\\n"), "\x03\r\n");
    EXPECT_EQ(frameEndFromText("\\z"), std::nullopt);

    EXPECT_EQ(weightText(1250), "001250");
    EXPECT_EQ(weightText(0), "000000");
    // Weights are held to six digits: below zero gives zeros, above 999999 gives nines, so a frame
    // keeps its length.
    EXPECT_EQ(weightText(-5), "000000");
    EXPECT_EQ(weightText(1234567), "999999");
    EXPECT_EQ(frame('E', "001250", "\r\n"), "E001250\r\n");
}

TEST(ScaleSimPace, BytesPerSecondCountStartDataParityAndStopBits) {
    // One start bit, 8 data bits, no parity and 2 stop bits make 11 bits a byte: 4800 / 11 =
    // 436.36. Parity adds one more, hence the 12 in the last case.
    EXPECT_NEAR(bytesPerSecond(LineFormat{4800, 'n', 8, 2}), 436.36, 0.01);
    EXPECT_NEAR(bytesPerSecond(LineFormat{4800, 'n', 8, 1}), 480.0, 0.01);
    EXPECT_NEAR(bytesPerSecond(LineFormat{9600, 'e', 7, 1}), 960.0, 0.01);
    EXPECT_NEAR(bytesPerSecond(LineFormat{1200, 'o', 8, 2}), 1200.0 / 12, 0.01);
    // Deadlines grow from the start, not from the previous send, so pacing never drifts.
    EXPECT_EQ(lineDeadlineNs(436, 436.0), 1'000'000'000);
    // Frame 3 at 2 frames a second is due 3 / 2.0 = 1.5 s after the start.
    EXPECT_EQ(rateDeadlineNs(3, 2.0), 1'500'000'000);
}

TEST(ScaleSimPace, LineFormatText) {
    EXPECT_EQ(lineFormatFromText("4800,n,8,2"), (LineFormat{4800, 'n', 8, 2}));
    // The parity letter is accepted in either case and stored in lower case.
    EXPECT_EQ(lineFormatFromText("9600,E,7,1"), (LineFormat{9600, 'e', 7, 1}));
    for (const char* bad : {"", "4800", "4800,n,8", "4800,x,8,2", "4800,n,9,2", "4800,n,8,3",
                            "0,n,8,2", "4800,no,8,2", "48a0,n,8,2", "4800,n,8,2,1"}) {
        EXPECT_EQ(lineFormatFromText(bad), std::nullopt) << bad;
    }
}

TEST(ScaleSimScenarios, StatusesRunEveryLetterInTurnTwoSecondsEach) {
    const FramePlan plan{Scenario::statuses, "001250", "\r\n", {}};
    std::string letters;
    for (int step = 0; step < 10; ++step) {
        // Sampling at 1, 3, 5 up to 19 s hits the middle of each two-second slot, away from the
        // changes. The frame number stays 0, so time alone picks the letter.
        const std::string bytes = frameBytes(plan, 0, step * 2.0 + 1.0);
        EXPECT_EQ(bytes.substr(1), "001250\r\n");
        letters += bytes[0];
    }
    EXPECT_EQ(letters, "EMDFOAI@UE");
}

TEST(ScaleSimScenarios, PourRisesMovingRestsFullAndFallsBackToEmpty) {
    EXPECT_EQ(pourReading(0.5).status, 'E');
    EXPECT_EQ(pourReading(0.5).weight, 0);
    long previous = 0;
    for (double t = 2.0; t < 8.0; t += 0.25) {  // pouring: status M, never lighter
        const PourReading reading = pourReading(t);
        EXPECT_EQ(reading.status, 'M') << t;
        EXPECT_GE(reading.weight, previous) << t;
        previous = reading.weight;
    }
    // Without this a weight stuck at zero would pass the loop, which only forbids a fall.
    EXPECT_GT(previous, 0);
    EXPECT_EQ(pourReading(9.0).status, 'E');
    EXPECT_EQ(pourReading(9.0).weight, 12500);
    EXPECT_EQ(pourReading(13.0).status, 'M');
    EXPECT_LT(pourReading(13.0).weight, 12500);
    EXPECT_EQ(pourReading(15.0).weight, 0);
    // 20 s after the full reading at 9.0, the glass is full again.
    EXPECT_EQ(pourReading(29.0).weight, 12500);  // over and over

    const FramePlan plan{Scenario::pour, "001250", "\r\n", {}};
    // The pour's own 12500 replaces the plan's weight text.
    EXPECT_EQ(frameBytes(plan, 7, 9.0), "E012500\r\n");
}

TEST(ScaleSimScenarios, NoiseMixesGoodFramesWithWhatNoStatusMatches) {
    const FramePlan plan{Scenario::noise, "001250", "\r\n", {}};
    EXPECT_EQ(frameBytes(plan, 0, 0), "E001250\r\n");
    EXPECT_EQ(frameBytes(plan, 1, 0), "e001250\r\n");
    EXPECT_EQ(frameBytes(plan, 2, 0),
              "\x02"
              "E001250\r\n");
    // Cut short and without a frame end, so on the line it runs into the next frame.
    EXPECT_EQ(frameBytes(plan, 3, 0), "E001");
    EXPECT_EQ(frameBytes(plan, 5, 0), "m001250\r\n");  // the lower-case letter moves on
    EXPECT_EQ(frameBytes(plan, 4, 0), "E001250\r\n");
}

TEST(ScaleSimScenarios, FileFramesCycleWithTheFrameEndAndOverrideTheScenario) {
    const FramePlan plan{Scenario::pour, "001250", "\n", {"E000001", "O000000"}};
    EXPECT_EQ(frameBytes(plan, 0, 9.0), "E000001\n");
    EXPECT_EQ(frameBytes(plan, 1, 9.0), "O000000\n");
    // With two frames in the file, number 2 wraps round to the first.
    EXPECT_EQ(frameBytes(plan, 2, 9.0), "E000001\n");
    const FramePlan steady{Scenario::steady, "000777", "", {}};
    EXPECT_EQ(frameBytes(steady, 42, 3.0), "E000777");
}

}  // namespace
}  // namespace tolvek::sim
