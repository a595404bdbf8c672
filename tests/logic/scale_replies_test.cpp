// Reading scale replies: the escapes bytes are written in, the weight's six characters, the
// built-in profiles on recorded replies, and the patterns a user may write.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scale/byte_escapes.h"
#include "scale/scale_profile.h"
#include "support/recorded_replies.h"
#include "weight/reply_pattern.h"
#include "weight/weight_field.h"

namespace tolvek {
namespace {

TEST(ByteEscapes, TextToBytesAndBack) {
    // Text is what a user types, with doubled backslashes for C++; bytes is the parsed result, or
    // std::nullopt when the text must be refused as a whole.
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"plain", "SI", "SI"},
        {"line ends and tab", "SI\\r\\n\\t", "SI\r\n\t"},
        {"hex either case", "\\x1bP\\x1B", "\x1bP\x1b"},
        {"backslash", "a\\\\b", "a\\b"},
        {"NUL and high byte", "\\x00\\xff", std::string("\0\xff", 2)},
        {"empty", "", ""},
        {"lone backslash", "W\\", std::nullopt},
        {"unknown escape", "\\q", std::nullopt},
        {"short hex", "\\x1", std::nullopt},
        {"bad hex digit", "\\xg1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseEscapes(c.text), c.bytes) << c.name;
        // The way back compares bytes rather than text, because one byte can be spelled in several
        // ways: \x1b and \x1B parse to the same value.
        if (c.bytes) {
            EXPECT_EQ(parseEscapes(escapedBytes(*c.bytes)), c.bytes) << c.name << " back";
        }
    }
    // Fixes the written form itself: CR and LF get their short escapes, other control bytes such
    // as 0x03 become hex, and a backslash is doubled.
    EXPECT_EQ(escapedBytes("S\r\n\x03\\"), "S\\r\\n\\x03\\\\");
}

// Text that fits in six characters keeps its zeros and is padded with blanks on the left. When it
// is too wide, the leading zeros go, except one before the point: "00012.50" has eight characters,
// shrinks to "12.50" and is padded to " 12.50", not cut to "012.50". The sign counts towards the
// width, so "1234.5" marked negative needs seven characters and is TooWide.
TEST(WeightField, SixCharactersRightAlignedAsTheScaleWroteThem) {
    using K = WeightField::Kind;
    // The field of a TooWide case is the full text, sign included, and that of NotAWeight is
    // empty. The control byte's literal is split because the digits after \x01 would otherwise
    // belong to the escape.
    const struct {
        const char* name;
        std::string text;
        bool negative;
        K kind;
        std::string field;
    } cases[] = {
        {"six digits kept", "001250", false, K::Weight, "001250"},
        {"padded on the left", "12.5", false, K::Weight, "  12.5"},
        {"blanks around", "   12.50 ", false, K::Weight, " 12.50"},
        {"plus dropped", "+12.50", false, K::Weight, " 12.50"},
        {"minus before the digits", "-   3.4", false, K::Weight, "  -3.4"},
        {"sign field", "3.40", true, K::Weight, " -3.40"},
        {"leading zeros only when too wide", "00012.50", false, K::Weight, " 12.50"},
        {"one zero stays before the point", "0000.50", false, K::Weight, "  0.50"},
        {"too wide", "1234.567", false, K::TooWide, "1234.567"},
        {"too wide with its sign", "1234.5", true, K::TooWide, "-1234.5"},
        {"sign inside the digits", "0+1250", false, K::NotAWeight, ""},
        {"two points", "1.2.3", false, K::NotAWeight, ""},
        {"blank among the digits", "12 50", false, K::NotAWeight, ""},
        {"control byte",
         "00\x01"
         "250",
         false, K::NotAWeight, ""},
        {"no digit", " . ", false, K::NotAWeight, ""},
        {"empty", "", false, K::NotAWeight, ""},
    };
    for (const auto& c : cases) {
        const WeightField field = weightField(c.text, c.negative);
        EXPECT_EQ(field.kind, c.kind) << c.name;
        EXPECT_EQ(field.text, c.field) << c.name;
    }
}

// Every built-in profile reads its recorded replies (frame end taken off, as the frames give
// them) as the table says.
TEST(ScaleProfiles, ReadTheirRecordedReplies) {
    for (const test::RecordedReply& row : test::recordedReplies()) {
        SCOPED_TRACE(row.name);
        const std::optional<ScaleProfile> profile = findProfile(row.profile);
        // ASSERT leaves the whole test, so the remaining rows are not run; it is needed because
        // the profile is dereferenced next.
        ASSERT_TRUE(profile);
        std::string error;
        const std::optional<ReplyPattern> pattern = ReplyPattern::compile(profile->pattern, error);
        ASSERT_TRUE(pattern) << error;
        // A profile may have an empty frame end; its recorded replies are then expected to end in
        // CR LF.
        const std::string end = profile->frameEnd.empty() ? "\r\n" : profile->frameEnd;
        // Must come before the cut below, where a reply shorter than its end would make the
        // unsigned subtraction wrap round.
        ASSERT_TRUE(row.reply.ends_with(end));
        const ReplyReading reading =
            pattern->read(std::string_view(row.reply).substr(0, row.reply.size() - end.size()));
        EXPECT_EQ(reading.kind, row.kind);
        // Status and weight are compared only for these two kinds; for the others the row's values
        // are not looked at.
        if (row.kind == ReplyReading::Kind::Reading || row.kind == ReplyReading::Kind::TooWide) {
            EXPECT_EQ(reading.status, row.status);
            EXPECT_EQ(reading.weight, row.weight);
        }
    }
}

TEST(ScaleProfiles, NamesAndFrameEnds) {
    // Adding or removing a built-in profile means changing this number.
    EXPECT_EQ(builtInProfiles().size(), 9u);
    // The request holds the real CR and LF bytes, not their escapes.
    EXPECT_EQ(findProfile("ASK-si")->request, "SI\r\n");
    EXPECT_FALSE(findProfile("ask-XY"));
    // An end is given by name or as escaped bytes. "line" yields an empty string, which is a valid
    // answer and differs from the std::nullopt for empty text or a bad escape.
    const struct {
        const char* text;
        std::optional<std::string> end;
    } ends[] = {{"CRLF", "\r\n"},  {"etx", "\x03"},    {"line", ""},         {"cr", "\r"},
                {"\\x04", "\x04"}, {"", std::nullopt}, {"\\q", std::nullopt}};
    for (const auto& c : ends) {
        EXPECT_EQ(frameEndFor(c.text), c.end) << c.text;
    }
}

TEST(ReplyPattern, WrittenByTheUser) {
    // Status comes from the named groups: 'O' if over matched, 'M' if unstable matched, the
    // captured letter if there is a status group, and 'E' when none of these applies. A captured
    // letter that is not known gives NoWeight with status 0, whereas a weight group that took no
    // part gives NoWeight but keeps 'E'.
    const struct {
        const char* name;
        const char* pattern;
        const char* frame;
        ReplyReading::Kind kind;
        char status;
        std::string weight;
    } cases[] = {
        {"weight alone is stable", "^W(?<weight>[0-9.]+)$", "W12.5", ReplyReading::Kind::Reading,
         'E', "  12.5"},
        {"searched anywhere", "(?<weight>[0-9]+)kg", "net 250kg gross", ReplyReading::Kind::Reading,
         'E', "   250"},
        {"plain groups keep their numbers", "^(a|b)(?<unstable>\\?)?(x)(?<weight>[0-9]+)$", "a?x7",
         ReplyReading::Kind::Reading, 'M', "     7"},
        {"group inside a class is no group", "^[(?<](?<weight>[0-9]+)$", "<42",
         ReplyReading::Kind::Reading, 'E', "    42"},
        {"status letter taken as it is", "^(?<status>.)(?<weight>.*)$", "D000120",
         ReplyReading::Kind::Reading, 'D', "000120"},
        {"status letter unknown", "^(?<status>.)(?<weight>.*)$", "x000120",
         ReplyReading::Kind::NoWeight, 0, ""},
        {"over needs no weight", "^(?<over>OVER)|(?<weight>[0-9]+)$", "OVER",
         ReplyReading::Kind::Reading, 'O', ""},
        {"weight group left out", "^(?<weight>[0-9]+)?(?<unit>kg)$", "kg",
         ReplyReading::Kind::NoWeight, 'E', ""},
        {"no match", "^W(?<weight>[0-9]+)$", "X12", ReplyReading::Kind::NoMatch, 0, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<ReplyPattern> pattern = ReplyPattern::compile(c.pattern, error);
        ASSERT_TRUE(pattern) << c.name << ": " << error;
        const ReplyReading reading = pattern->read(c.frame);
        EXPECT_EQ(reading.kind, c.kind) << c.name;
        // Unlike the recorded replies, status and weight are compared for every kind, so a frame
        // that does not match must leave status 0 and an empty weight.
        EXPECT_EQ(reading.status, c.status) << c.name;
        EXPECT_EQ(reading.weight, c.weight) << c.name;
    }
}

// The worked example of README's "Your own scale: writing a pattern".
TEST(ReplyPattern, TheWorkedExampleReadsAsDocumented) {
    std::string error;
    // The blanks between sign and digits are matched outside both groups, so "-   3.40kg US"
    // captures "-" and "3.40", which join to "-3.40" and are padded to six characters. The over
    // alternative stands apart because "WT:OVER" has no sign, weight or unit.
    const std::optional<ReplyPattern> pattern = ReplyPattern::compile(
        "^WT:(?:(?<over>OVER)|(?<sign>[-+]) *(?<weight>[0-9.]+)(?<unit>[a-z]+) "
        "(?:(?<stable>ST)|(?<unstable>US)))$",
        error);
    ASSERT_TRUE(pattern) << error;
    const struct {
        const char* frame;
        char status;
        std::string weight;
    } cases[] = {{"WT:+  12.50kg ST", 'E', " 12.50"},
                 {"WT:-   3.40kg US", 'M', " -3.40"},
                 {"WT:OVER", 'O', ""}};
    for (const auto& c : cases) {
        const ReplyReading reading = pattern->read(c.frame);
        EXPECT_EQ(reading.kind, ReplyReading::Kind::Reading) << c.frame;
        EXPECT_EQ(reading.status, c.status) << c.frame;
        EXPECT_EQ(reading.weight, c.weight) << c.frame;
    }
}

TEST(ReplyPattern, RefusedWithTheReason) {
    // The reason is only a part of the expected message, so the wording around it can change
    // without breaking the test.
    const struct {
        const char* pattern;
        const char* reason;
    } cases[] = {
        {"^([0-9]+)$", "needs a group named weight"},
        {"(?<weight>[0-9]+)(?<colour>.)", "unknown group name 'colour'"},
        {"(?<weight>1)(?<weight>2)", "used twice"},
        {"(?<weight>[0-9]+", "not a valid regular expression"},
        {"(?<weight>1)\\k<weight>", "not supported"},
        {"(?<>1)", "group name"},
    };
    for (const auto& c : cases) {
        std::string error;
        // A refusal is an empty result with the error text filled in; the string is new for each
        // case, so no earlier message can satisfy the search below.
        EXPECT_FALSE(ReplyPattern::compile(c.pattern, error)) << c.pattern;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.pattern << ": " << error;
    }
}

}  // namespace
}  // namespace tolvek
