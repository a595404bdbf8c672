// The publishing options through whole ticks of the form: a scripted port, real files in a
// temporary folder, a steady clock the test moves and a recording change log.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tolvek1s_form.h"
#include "base/failure.h"
#include "platform/os_text_files.h"
#include "support/form_ticks.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;

const std::string kDash = "- - - - - -";

class PublishingOptionsTick : public test::FormTicks {};

// Status M is shown in both modes; only without --stable-only is it saved. The E after it is
// saved in both.
TEST_F(PublishingOptionsTick, StableOnlyShowsMotionWithoutSavingIt) {
    const struct {
        const char* name;
        bool stableOnly;
        std::string fileAfterMotion;
    } cases[] = {{"Default", false, "001300"}, {"StableOnly", true, "001250"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        start(c.stableOnly, 0);
        ASSERT_EQ(tickAt(1, "E001250\r\n"), "");
        EXPECT_EQ(weightFile(), "001250");
        ASSERT_EQ(tickAt(2, "M001300\r\n"), "");
        EXPECT_EQ(memo(), "001300");
        EXPECT_EQ(weightFile(), c.fileAfterMotion);
        ASSERT_EQ(tickAt(3, "E001400\r\n"), "");
        EXPECT_EQ(memo(), "001400");
        EXPECT_EQ(weightFile(), "001400");
    }
    EXPECT_EQ(logged(), (std::vector<std::string>{"E,001250", "E,001400"}));
}

// The dash comes once the silence since the last whole frame has lasted the time, only once
// however long the silence goes on, and the next frame publishes and starts the time again.
TEST_F(PublishingOptionsTick, DashAfterASilenceOnceThenTheNextFramePublishes) {
    start(false, 3);
    ASSERT_EQ(tickAt(1, "E001250\r\n"), "");  // no frame yet: the bytes before a line end
    ASSERT_EQ(tickAt(2, "E001250\r\n"), "");  // the first whole frame
    EXPECT_EQ(weightFile(), "001250");
    ASSERT_EQ(tickAt(4), "");
    EXPECT_EQ(weightFile(), "001250");
    ASSERT_EQ(tickAt(5), "");
    EXPECT_EQ(memo(), kDash);
    EXPECT_EQ(weightFile(), kDash);

    test::writeBytes(files.weightPath, "kept");  // a second dash would overwrite this
    for (const int at : {6, 7, 20}) {
        ASSERT_EQ(tickAt(at), "");
    }
    EXPECT_EQ(weightFile(), "kept");

    ASSERT_EQ(tickAt(21, "E001400\r\n"), "");
    EXPECT_EQ(weightFile(), "001400");
    ASSERT_EQ(tickAt(23), "");
    EXPECT_EQ(weightFile(), "001400");
    ASSERT_EQ(tickAt(24), "");
    EXPECT_EQ(weightFile(), kDash);
    EXPECT_EQ(logged(),
              (std::vector<std::string>{"E,001250", "-,- - - - - -", "E,001400", "-,- - - - - -"}));
}

// Only a line end completes a frame: bytes that end no line (a scale sending without line
// ends) do not hold the dash off, although the tick still publishes what it read.
TEST_F(PublishingOptionsTick, BytesThatEndNoLineAreNoFrame) {
    start(false, 2);
    ASSERT_EQ(tickAt(1, "\nE001250\r\n"), "");  // a whole frame; the read's first byte is no status
    EXPECT_EQ(weightFile(), "\r\n");
    ASSERT_EQ(tickAt(2, "E0012"), "");
    EXPECT_EQ(weightFile(), "0012");
    ASSERT_EQ(tickAt(3, "E0013"), "");  // the dash first, then what this tick read
    EXPECT_EQ(weightFile(), "0013");
    ASSERT_EQ(tickAt(4, "E0014"), "");
    EXPECT_EQ(weightFile(), "0014");
    EXPECT_EQ(logged(), (std::vector<std::string>{"E,0012", "-,- - - - - -", "E,0013", "E,0014"}));
}

// A port that cannot be opened fails every tick, and those ticks count toward the dash: it is
// saved before the failure leaves the tick.
TEST_F(PublishingOptionsTick, TicksThatCannotOpenThePortCountTowardTheDash) {
    start(false, 2);
    serial.setAbsent(true);
    EXPECT_NE(tickAt(1), "");
    EXPECT_NE(tickAt(2), "");
    EXPECT_EQ(weightFile(), kDash);
    EXPECT_EQ(memo(), kDash);
    serial.setAbsent(false);
    ASSERT_EQ(tickAt(3, "\r\nE001250\r\n"), "");
    EXPECT_EQ(weightFile(), kDash);  // a read that begins with a line end publishes nothing
    ASSERT_EQ(tickAt(4, "E001250\r\n"), "");
    EXPECT_EQ(weightFile(), "001250");
}

// Without the options M is saved and a silence changes nothing.
TEST_F(PublishingOptionsTick, WithoutOptionsASilenceChangesNothing) {
    start(false, 0);
    ASSERT_EQ(tickAt(1, "M001250\r\n"), "");
    for (const int at : {2, 100, 100000}) {
        ASSERT_EQ(tickAt(at), "");
    }
    EXPECT_EQ(weightFile(), "001250");
    EXPECT_EQ(memo(), "001250");
}

// The listener hears of the open port before the tick's publication, so that a reader never
// sees a weight with the port still unknown; and of the port again when the tick ends, a
// failed one included.
TEST_F(PublishingOptionsTick, TheListenerHearsOfThePortBeforeThePublication) {
    test::CallRecorder listener;
    start(false, 0, &listener);
    ASSERT_EQ(tickAt(1, "E001250\r\n"), "");
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"port com1 open", "published E 001250", "port com1 open"}));
    listener.calls.clear();
    serial.setAbsent(true);
    form->ComPort1->Close();
    EXPECT_NE(tickAt(2), "");
    EXPECT_EQ(listener.calls, std::vector<std::string>{"port com1 closed"});
}

}  // namespace
}  // namespace tolvek
