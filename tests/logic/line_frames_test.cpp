// Frames cut from the received bytes at their line ends, however the bytes arrive.
#include "weight/line_frames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvek {
namespace {

// The frames that feeding `pieces` one after the other reports, in order.
std::vector<std::string> framesOf(const std::vector<std::string>& pieces) {
    LineFrames frames;
    std::vector<std::string> reported;
    for (const std::string& piece : pieces) {
        if (const std::optional<std::string> frame = frames.feed(piece)) {
            reported.push_back(*frame);
        }
    }
    return reported;
}

TEST(LineFrames, NewestWholeFrameOfEachPiece) {
    using Frames = std::vector<std::string>;
    const struct {
        const char* what;
        std::vector<std::string> pieces;
        Frames frames;
    } cases[] = {
        {"CR LF ends", {"\r\nE001250\r\n"}, Frames{"E001250"}},
        {"LF only", {"\nE001250\nE001260\n"}, Frames{"E001260"}},
        {"CR only", {"\rE001250\rM001270\r"}, Frames{"M001270"}},
        {"split over reads", {"\r\nE00", "12", "50\r", "\n"}, Frames{"E001250"}},
        {"partial frame waits for its line end",
         {"\nE001250\nE0012", "60\n"},
         Frames{"E001250", "E001260"}},
        {"bytes before the first line end are no frame", {"001250\r\nE001260"}, Frames{}},
        {"line end at the very start of the stream", {"\n", "E001250", "\n"}, Frames{"E001250"}},
        {"every byte kept, NUL included",
         {std::string("\nE12\0"
                      "45\n",
                      8)},
         Frames{std::string("E12\0"
                            "45",
                            6)}},
        {"several pieces each completing one",
         {"\nE1\n", "E2\n", "E3\n"},
         Frames{"E1", "E2", "E3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framesOf(c.pieces), c.frames) << c.what;
    }
}

// A line with no end is dropped once it passes the bound; the frame after its end counts again.
TEST(LineFrames, OverlongLineIsDropped) {
    LineFrames frames;
    EXPECT_EQ(frames.feed("\n" + std::string(3 * kMostFrameBytes, 'x')), std::nullopt);
    EXPECT_EQ(frames.feed("tail\nE001250\n"), std::optional<std::string>("E001250"));
}

}  // namespace
}  // namespace tolvek

namespace tolvek {
namespace {

// A profile's frame end: only that byte sequence ends a frame; a reply to a request begins one.
TEST(LineFrames, GivenFrameEnd) {
    const struct {
        const char* what;
        std::string end;
        std::vector<std::string> pieces;
        std::vector<std::string> frames;
    } cases[] = {
        {"CR LF keeps a lone CR", "\r\n", {"\r\nS S 1\r2\r", "\n"}, {"S S 1\r2"}},
        {"ETX over pieces", "\x03", {"x\x03\n 1.2kg\r", "\n00\r\x03"}, {"\n 1.2kg\r\n00\r"}},
        {"split end", "\r\n", {"\r\nA\r", "\nB\r", "\n"}, {"A", "B"}},
        {"before the first end is no frame", "\r", {"12.5\rW1\r"}, {"W1"}},
    };
    for (const auto& c : cases) {
        LineFrames frames(c.end);
        std::vector<std::string> reported;
        for (const std::string& piece : c.pieces) {
            if (const std::optional<std::string> frame = frames.feed(piece)) {
                reported.push_back(*frame);
            }
        }
        EXPECT_EQ(reported, c.frames) << c.what;
    }
}

TEST(LineFrames, AReplyToARequestBeginsAFrameUnlessBytesWait) {
    LineFrames fresh("\r\n");
    fresh.requestSent();
    EXPECT_EQ(fresh.feed("S S 12.5 g\r\n"), std::optional<std::string>("S S 12.5 g"));

    LineFrames midway("\r\n");
    EXPECT_EQ(midway.feed("2.5 g"), std::nullopt);
    midway.requestSent();  // bytes of a frame begun before are still waiting
    EXPECT_EQ(midway.feed("\r\nS S 13.5 g\r\n"), std::optional<std::string>("S S 13.5 g"));
    EXPECT_EQ(LineFrames("\r\n").feed("2.5 g\r\n"), std::nullopt);
}

TEST(LineFrames, OverlongFrameWithAGivenEndIsDropped) {
    LineFrames frames("\r\n");
    EXPECT_EQ(frames.feed("\r\n" + std::string(3 * kMostFrameBytes, 'x') + "\r"), std::nullopt);
    EXPECT_EQ(frames.feed("\nW1\r\n"), std::optional<std::string>("W1"));
}

}  // namespace
}  // namespace tolvek
