// The change log's line format and when it writes and tells: against a recording file, so
// that these run alike on every system (the real files have their own tests per OS).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "weight/change_log.h"

namespace tolvek {
namespace {

using namespace std::string_literals;

// Keeps what was appended, as a file would, and fails while a failure is set.
class RecordingLogFile final : public LogFile {
  public:
    explicit RecordingLogFile(std::string& content, std::optional<LogWriteFailure>& failure)
        : content_(content), failure_(failure) {}
    std::optional<LogWriteFailure> append(std::string_view header, std::string_view line) override {
        if (failure_) {
            return failure_;
        }
        if (content_.empty()) {
            content_ += header;
        }
        content_ += line;
        return std::nullopt;
    }

  private:
    std::string& content_;
    std::optional<LogWriteFailure>& failure_;
};

const LocalTime kNoon{2026, 12, 15, 12, 0, 0, 7, 0};

TEST(ChangeLogFormat, TimeIsLocalWithMillisecondsAndTheOffset) {
    const struct {
        const char* name;
        LocalTime time;
        std::string text;
    } cases[] = {
        {"Utc", {2026, 12, 15, 18, 40, 12, 345, 0}, "2026-12-15T18:40:12.345+00:00"},
        {"PaddedFields", {2027, 1, 2, 3, 4, 5, 6, 60}, "2027-01-02T03:04:05.006+01:00"},
        {"HalfHourAhead", {2026, 6, 30, 23, 59, 59, 999, 330}, "2026-06-30T23:59:59.999+05:30"},
        {"Behind", {2026, 3, 1, 0, 0, 0, 0, -180}, "2026-03-01T00:00:00.000-03:00"},
        {"BehindByMinutes", {2026, 3, 1, 0, 0, 0, 0, -570}, "2026-03-01T00:00:00.000-09:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logTimeText(c.time), c.text) << c.name;
    }
}

// Whatever the machine's time zone, the local fields less the offset name the same moment.
TEST(ChangeLogFormat, LocalTimeLessItsOffsetIsTheMomentInUtc) {
    using namespace std::chrono;
    const struct {
        const char* name;
        sys_days day;
        milliseconds into;
    } cases[] = {
        {"Winter", 2026y / 12 / 15, 18h + 40min + 12s + 345ms},
        {"Summer", 2026y / 7 / 1, 23h + 59min + 59s + 999ms},
        {"NewYear", 2027y / 1 / 1, 0h + 0min + 0s + 1ms},
    };
    for (const auto& c : cases) {
        const LocalTime local = localTimeAt(system_clock::time_point(c.day + c.into));
        const sys_days localDay = year{local.year} / month{static_cast<unsigned>(local.month)} /
                                  day{static_cast<unsigned>(local.day)};
        const milliseconds localMoment = localDay.time_since_epoch() + hours{local.hour} +
                                         minutes{local.minute} + seconds{local.second} +
                                         milliseconds{local.millisecond};
        EXPECT_EQ(localMoment - minutes{local.utcOffsetMinutes},
                  (c.day + c.into).time_since_epoch())
            << c.name;
    }
}

TEST(ChangeLogFormat, WeightFieldIsPrintableAndQuotedWhereCsvNeedsIt) {
    const struct {
        const char* name;
        std::string saved;
        std::string field;
    } cases[] = {
        {"Weight", "001250", "001250"},
        {"DashText", "- - - - - -", "- - - - - -"},
        {"Empty", "", ""},
        {"LineBreak", "01\r\n45", "01\\x0D\\x0A45"},
        {"TabAndNul", "1\t2\0"s, "1\\x092\\x00"},
        {"HighBytes", "\x80\xFF", "\\x80\\xFF"},
        {"Delete", "\x7F", "\\x7F"},
        {"BackslashEscapedToo", "1\\x41", "1\\x5Cx41"},
        {"Comma", "1,250", "\"1,250\""},
        {"Quote", "12\"3", "\"12\"\"3\""},
        {"LeadingBlank", " 1250", "\" 1250\""},
        {"TrailingBlank", "1250 ", "\"1250 \""},
        {"InnerBlankNeedsNoQuotes", "12 50", "12 50"},
        {"EscapedLineEndIsNoBlank", "1250\r", "1250\\x0D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logWeightField(c.saved), c.field) << c.name;
    }
}

TEST(ChangeLogFormat, LineIsTimeStatusWeightEndedByCrLf) {
    EXPECT_EQ(logLine({2026, 12, 15, 18, 40, 12, 345, 0}, 'E', "001250"),
              "2026-12-15T18:40:12.345+00:00,E,001250\r\n");
    EXPECT_EQ(logLine(kNoon, kSilenceStatus, "- - - - - -"),
              "2026-12-15T12:00:00.007+00:00,-,- - - - - -\r\n");
    EXPECT_EQ(kLogHeader, "time,status,weight\r\n");
}

class ChangeLogWrites : public ::testing::Test {
  protected:
    std::string content;
    std::optional<LogWriteFailure> failure;
    std::ostringstream errors;
    ChangeLog log{"/srv/balanca/pesos.csv", std::make_unique<RecordingLogFile>(content, failure),
                  errors, [] { return kNoon; }};
};

// Only a save whose content differs from the one before it makes a line; the status does not
// count, and the header comes once.
TEST_F(ChangeLogWrites, OneLinePerChangeOfTheSavedContent) {
    const struct {
        char status;
        std::string saved;
    } saves[] = {
        {'E', "001250"}, {'E', "001250"},      {'D', "001250"},
        {'M', "001300"}, {'O', "- - - - - -"}, {kSilenceStatus, "- - - - - -"},
        {'F', "001250"},
    };
    for (const auto& save : saves) {
        log.saved(save.status, save.saved);
    }
    const std::string time = "2026-12-15T12:00:00.007+00:00";
    EXPECT_EQ(content, "time,status,weight\r\n" + time + ",E,001250\r\n" + time + ",M,001300\r\n" +
                           time + ",O,- - - - - -\r\n" + time + ",F,001250\r\n");
    EXPECT_EQ(errors.str(), "");
}

// A failure is told once for each cause while it lasts; a line written makes a cause that
// comes back worth telling again. Publishing never hears of it.
TEST_F(ChangeLogWrites, FailuresAreToldOncePerCause) {
    const LogWriteFailure denied{"open", 13, "Permission denied"};
    const LogWriteFailure full{"write", 28, "No space left on device"};
    const std::string deniedLine =
        "Tolvek1s: cannot write the log /srv/balanca/pesos.csv: Permission denied [open]\n";
    const std::string fullLine =
        "Tolvek1s: cannot write the log /srv/balanca/pesos.csv: No space left on device "
        "[write]\n";

    failure = denied;
    log.saved('E', "000001");
    log.saved('E', "000002");
    failure = full;
    log.saved('E', "000003");
    failure = denied;
    log.saved('E', "000004");
    EXPECT_EQ(errors.str(), deniedLine + fullLine);

    failure.reset();
    log.saved('E', "000005");
    EXPECT_EQ(errors.str(), deniedLine + fullLine);
    failure = denied;
    log.saved('E', "000006");
    EXPECT_EQ(errors.str(), deniedLine + fullLine + deniedLine);
    // The content saved while the log failed still counts as the last one saved.
    failure.reset();
    log.saved('E', "000006");
    EXPECT_EQ(content, "time,status,weight\r\n2026-12-15T12:00:00.007+00:00,E,000005\r\n");
}

TEST(ChangeLogFor, NoLogAndNoFileWithoutAPath) {
    std::ostringstream errors;
    bool made = false;
    const LogFileMaker make = [&made](const std::string&) {
        made = true;
        return std::unique_ptr<LogFile>();
    };
    EXPECT_EQ(changeLogFor("", make, errors), nullptr);
    EXPECT_FALSE(made);
}

}  // namespace
}  // namespace tolvek
