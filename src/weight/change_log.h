#pragma once
// The change log (--log FILE): one CSV line for each save of the weight file whose content
// differs from the previous save of this run (the first save of a run always counts).
//
//   time,status,weight
//   2026-12-15T18:40:12.345+00:00,E,001250
//
// time:   local time to the millisecond with the offset from UTC
// status: the scale's status character that was saved (E M D F O), or '-' for the dash text
//         saved because the scale fell silent (--dash-after); T or Z, with an empty weight,
//         for a tare or zero sent to the scale
// weight: the saved bytes; a byte outside 0x20-0x7E, and the backslash, as \xHH (two upper-case
//         hex digits), so that the line stays printable and reads back unambiguously; the
//         field is quoted ("", quotes doubled) when it holds a comma or a quote, or begins or
//         ends with a blank
// Lines end in CR LF (as RFC 4180 has it). The header line goes first when the file is new or
// empty. A line that cannot be written is lost and publishing goes on; the failure is told on
// the error stream as "Tolvek1s: cannot write the log <path>: <system text> [<call>]", once
// for each cause (the failed call and its error number); after a line is written again, a
// cause that comes back is told again.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "weight/local_time.h"
#include "weight/log_file.h"
#include "weight/publication_listener.h"

namespace tolvek {

inline constexpr std::string_view kLogHeader = "time,status,weight\r\n";
// The status the log gives the dash text saved after a silence.
inline constexpr char kSilenceStatus = '-';

// "2026-12-15T18:40:12.345+00:00"
std::string logTimeText(const LocalTime& time);
// The saved bytes as the weight field: printable, quoted where CSV needs it.
std::string logWeightField(std::string_view saved);
// One whole line, CR LF included.
std::string logLine(const LocalTime& time, char status, std::string_view saved);

class ChangeLog final : public PublicationListener {
  public:
    using WallClock = std::function<LocalTime()>;

    ChangeLog(std::string path, std::unique_ptr<LogFile> file, std::ostream& errors,
              WallClock now = localTimeNow);

    // The weight file now holds `saved`, published for `status`.
    void saved(char status, std::string_view saved);
    // A command went to the scale: a line with `status` (T tare, Z zero) and no weight, which
    // leaves the weight a later save compares with as it was.
    void commandSent(char status) noexcept override;

    // As a listener of the publishing stage: each save is a line.
    void published(const PublishedWeight& publication) noexcept override {
        saved(publication.status, publication.saved);
    }
    void portChecked(std::string_view, bool) noexcept override {}

  private:
    void append(const std::string& line);

    std::string path_;
    std::unique_ptr<LogFile> file_;
    std::ostream& errors_;
    WallClock now_;
    std::optional<std::string> lastSaved_;
    std::vector<LogWriteFailure> told_;  // the causes told since the last line written
};

// The change log the options ask for, on the file `makeFile` makes, or none without --log.
std::unique_ptr<ChangeLog> changeLogFor(const std::string& logPath, const LogFileMaker& makeFile,
                                        std::ostream& errors);

}  // namespace tolvek
