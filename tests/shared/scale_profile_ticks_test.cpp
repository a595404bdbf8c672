// A scale read by a profile, through whole ticks of the form: what is written to the line and
// when, replies over several reads, the weight that does not fit, tare and zero.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/form_ticks.h"
#include "support/recorded_replies.h"
#include "support/reply_runs.h"

namespace tolvek {
namespace {

class ScaleProfileTicks : public test::FormTicks {
  protected:
    void startWith(const std::string& profile, bool stableOnly = false) {
        ScaleOptions scale;
        scale.profile = findProfile(profile);
        start(stableOnly, 0, nullptr, scale);
    }
};

// Without a profile nothing is ever written to the line, whatever arrives; with one the request
// goes at the end of every tick, the first one included.
TEST_F(ScaleProfileTicks, OnlyAProfileWritesItsRequestOnceATick) {
    start(false, 0);
    for (int at = 1; at <= 3; ++at) {
        ASSERT_EQ(tickAt(at, "E001250\r\nW\r\nSI\r\n"), "");
    }
    EXPECT_EQ(serial.written(), "");

    startWith("ask-SI");
    ASSERT_EQ(tickAt(1), "");
    EXPECT_EQ(serial.written(), "SI\r\n");
    ASSERT_EQ(tickAt(2, "S S      12.51 g\r\n"), "");  // the reply to the first request counts
    EXPECT_EQ(weightFile(), " 12.51");
    EXPECT_EQ(memo(), " 12.51");
    EXPECT_EQ(serial.written(), "SI\r\nSI\r\n");
}

// Each profile's recorded replies, one a tick, give the table's publications; each reply cut in
// two reads gives the same.
TEST_F(ScaleProfileTicks, RecordedRepliesPublishAsTheTableSays) {
    for (const bool cut : {false, true}) {
        for (const ScaleProfile& profile : builtInProfiles()) {
            SCOPED_TRACE(profile.name + (cut ? " cut in two reads" : ""));
            logLines.clear();
            startWith(profile.name);
            ASSERT_EQ(tickAt(1, profile.frameEnd.empty() ? "\r\n" : profile.frameEnd), "");
            int at = 2;
            for (const test::RecordedReply& row : test::recordedRepliesOf(profile.name)) {
                SCOPED_TRACE(row.name);
                const std::size_t half = cut ? row.reply.size() / 2 : row.reply.size();
                std::string failures = tickAt(at++, row.reply.substr(0, half));
                failures += tickAt(at++, row.reply.substr(half));
                EXPECT_EQ(failures.empty(), row.kind != ReplyReading::Kind::TooWide) << failures;
                if (!row.saved().empty()) {
                    EXPECT_EQ(weightFile(), row.saved());
                }
            }
            EXPECT_EQ(logged(), test::expectedFields(test::recordedRepliesOf(profile.name)));
        }
    }
}

// With a profile, a frame whose weight characters are not a weight saves nothing, stream-status
// included; without one the frame's bytes are saved as they came.
TEST_F(ScaleProfileTicks, DamagedWeightSavesNothingOnlyWithAProfile) {
    startWith("stream-status");
    ASSERT_EQ(tickAt(1, "\r\nE001250\r\n"), "");
    ASSERT_EQ(tickAt(2, "E0+1250\r\n"), "");
    EXPECT_EQ(weightFile(), "001250");

    start(false, 0);
    ASSERT_EQ(tickAt(1, "E0+1250\r\n"), "");
    EXPECT_EQ(weightFile(), "0+1250");
}

// A weight too wide for six characters is told once, naming the reply, until a reply is read
// again; it never changes the weight file.
TEST_F(ScaleProfileTicks, TooWideWeightIsToldOncePerCause) {
    startWith("ask-SI");
    ASSERT_EQ(tickAt(0), "");
    ASSERT_EQ(tickAt(1, "S S      12.51 g\r\n"), "");
    const std::string reply = "S S   1234.567 g\r\n";
    EXPECT_EQ(tickAt(2, reply),
              "The scale's weight 1234.567 needs more than six characters; nothing is saved "
              "(reply \"S S   1234.567 g\")");
    EXPECT_EQ(tickAt(3, reply), "");
    EXPECT_EQ(weightFile(), " 12.51");
    ASSERT_EQ(tickAt(4, "S S      12.52 g\r\n"), "");
    EXPECT_NE(tickAt(5, reply), "");
}

// A request the line does not take waits; no second one is queued behind it, and once the line
// drains exactly one goes.
TEST_F(ScaleProfileTicks, AnUnsentRequestIsNotQueuedTwice) {
    startWith("ask-W");
    serial.setStalled(true);
    for (int at = 1; at <= 4; ++at) {
        ASSERT_EQ(tickAt(at), "");
    }
    serial.setStalled(false);
    ASSERT_EQ(tickAt(5), "");
    EXPECT_EQ(serial.written(), "W");
    ASSERT_EQ(tickAt(6), "");
    EXPECT_EQ(serial.written(), "WW");
}

// Tare and zero go to the line, show in the memo and make a log line; a profile without them
// writes nothing; a closed port refuses them.
TEST_F(ScaleProfileTicks, TareAndZeroAreWrittenToldAndLogged) {
    startWith("stream-STX");
    EXPECT_THROW(form->sendScaleCommand(ScaleCommand::Tare), EComPort);  // not open yet
    ASSERT_EQ(tickAt(1), "");
    form->sendScaleCommand(ScaleCommand::Tare);
    EXPECT_EQ(memo(), kTareSentText);
    form->sendScaleCommand(ScaleCommand::Zero);
    EXPECT_EQ(memo(), kZeroSentText);
    EXPECT_EQ(serial.written(), "TZ");
    EXPECT_EQ(logged(), (std::vector<std::string>{"T,", "Z,"}));

    startWith("stream-ST");
    ASSERT_EQ(tickAt(1), "");
    EXPECT_FALSE(form->offers(ScaleCommand::Tare));
    form->sendScaleCommand(ScaleCommand::Tare);
    EXPECT_EQ(serial.written(), "TZ");
}

}  // namespace
}  // namespace tolvek
