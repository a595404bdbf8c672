#pragma once
// Whole ticks of the form on a scripted port, real files in a temporary folder, a steady clock
// the test moves, a recording change log and, when asked, a recording publication listener.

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

namespace tolvek::test {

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

class FormTicks : public ::testing::Test {
  protected:
    void start(bool stableOnly, int dashAfterSeconds, PublicationListener* listener = nullptr,
               ScaleOptions scale = {}) {
        PublishingOptions options;
        options.stableOnly = stableOnly;
        options.dashAfterSeconds = dashAfterSeconds;
        test::writeBytes(files.configPath, "mode:com1,4800,n,8,2\r\n");
        auto log =
            std::make_unique<ChangeLog>("log.csv", std::make_unique<LineRecorder>(logLines), errors,
                                        [] { return LocalTime{2026, 12, 15, 18, 40, 12, 345, 0}; });
        FormPublishing publishing{options, std::move(log), listener, [this] { return now; }};
        publishing.scale = std::move(scale);
        form = std::make_unique<TTolvek1s>(host, serial, osFiles, files, FormViews{},
                                           std::move(publishing));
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

}  // namespace tolvek::test
