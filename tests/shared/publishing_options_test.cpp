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
#include "support/headless_host.h"
#include "support/scripted_serial.h"
#include "support/temp_dir.h"
#include "weight/change_log.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;

const std::string kDash = "- - - - - -";

// Keeps the lines appended, without the header.
class LineRecorder final : public LogFile {
  public:
    explicit LineRecorder(std::vector<std::string>& lines) : lines_(lines) {}
    std::optional<LogWriteFailure> append(std::string_view, std::string_view line) override {
        lines_.emplace_back(line);
        return std::nullopt;
    }

  private:
    std::vector<std::string>& lines_;
};

// What a publication listener is told, in order: "port NAME open|closed" and "published S TEXT".
class CallRecorder final : public PublicationListener {
  public:
    void published(const PublishedWeight& publication) noexcept override {
        calls.push_back("published " + std::string(1, publication.status) + " " +
                        std::string(publication.saved));
    }
    void portChecked(std::string_view portName, bool open) noexcept override {
        calls.push_back("port " + std::string(portName) + (open ? " open" : " closed"));
    }
    std::vector<std::string> calls;
};

class PublishingOptionsTick : public ::testing::Test {
  protected:
    void start(bool stableOnly, int dashAfterSeconds, PublicationListener* listener = nullptr) {
        PublishingOptions options;
        options.stableOnly = stableOnly;
        options.dashAfterSeconds = dashAfterSeconds;
        test::writeBytes(files.configPath, "mode:com1,4800,n,8,2\r\n");
        auto log =
            std::make_unique<ChangeLog>("log.csv", std::make_unique<LineRecorder>(logLines), errors,
                                        [] { return LocalTime{2026, 12, 15, 18, 40, 12, 345, 0}; });
        form = std::make_unique<TTolvek1s>(
            host, serial, osFiles, files, FormViews{},
            FormPublishing{options, std::move(log), listener, [this] { return now; }});
    }
    // One tick at `at` seconds after the start, with `bytes` arriving just before it; the
    // failure that left it, or "".
    std::string tickAt(int at, const std::string& bytes = {}) {
        now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(at);
        serial.arrive(bytes);
        try {
            form->Timer1Timer();
        } catch (const Failure& failure) {
            return failure.message();
        }
        return {};
    }
    std::string weightFile() const { return test::readBytes(files.weightPath); }
    std::string memo() const { return form->Memo1->Text(); }
    // The status and weight of each log line.
    std::vector<std::string> logged() const {
        std::vector<std::string> fields;
        for (const std::string& line : logLines) {
            fields.push_back(line.substr(30, line.size() - 32));
        }
        return fields;
    }

    const OsTextFiles osFiles;
    test::TempDir dir;
    const FormFiles files = FormFiles::inFolder(dir.path().string());
    test::HeadlessHost host;
    test::ScriptedSerial serial;
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> logLines;
    std::ostringstream errors;
    std::unique_ptr<TTolvek1s> form;
};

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
    CallRecorder listener;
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
