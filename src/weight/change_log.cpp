/*
 * Builds CSV lines for saved weights and sent commands and hands them to a LogFile. saved() skips
 * content equal to the previous save, while commandSent() compares nothing; both end in append(),
 * which reports write failures on the error stream. lastSaved_ decides what counts as a change,
 * and told_ which failures were already reported.
 */
#include "weight/change_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tolvek {
namespace {

// Line breaks need no test here: logWeightField has already escaped them.
bool needsQuotes(std::string_view field) {
    return field.find_first_of(",\"") != std::string_view::npos ||
           (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

}  // namespace

std::string logTimeText(const LocalTime& time) {
    // The sign is printed separately, so the offset is split as a positive number: -210 gives
    // -03:30. Dividing the signed value would lose the sign of -30, which must read -00:30.
    const int offset = std::abs(time.utcOffsetMinutes);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", time.year,
                  time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                  time.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string logWeightField(std::string_view saved) {
    std::string printable;
    printable.reserve(saved.size());
    for (const char c : saved) {
        // Where char is signed, byte 0xE9 would otherwise reach %02X as FFFFFFE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            printable += escaped;
        } else {
            printable.push_back(c);
        }
    }
    if (!needsQuotes(printable)) {
        return printable;
    }
    // The bytes 1,"5 come out as "1,""5".
    std::string quoted = "\"";
    for (const char c : printable) {
        quoted.push_back(c);
        if (c == '"') {
            quoted.push_back('"');
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string logLine(const LocalTime& time, char status, std::string_view saved) {
    return logTimeText(time) + ',' + logWeightField(std::string_view(&status, 1)) + ',' +
           logWeightField(saved) + "\r\n";
}

ChangeLog::ChangeLog(std::string path, std::unique_ptr<LogFile> file, std::ostream& errors,
                     WallClock now)
    : path_(std::move(path)), file_(std::move(file)), errors_(errors), now_(std::move(now)) {}

void ChangeLog::saved(char status, std::string_view saved) {
    // An unset lastSaved_ lets the first save through, even an empty one. The status is not
    // compared, so the same bytes under another status add no line.
    if (lastSaved_ && *lastSaved_ == saved) {
        return;
    }
    // Remembered before the write, so a line that fails is not tried again when the same content
    // is saved next.
    lastSaved_ = std::string(saved);
    append(logLine(now_(), status, saved));
}

void ChangeLog::commandSent(char status) noexcept {
    append(logLine(now_(), status, {}));
}

void ChangeLog::append(const std::string& line) {
    const std::optional<LogWriteFailure> failure = file_->append(kLogHeader, line);
    if (!failure) {
        told_.clear();
        return;
    }
    // Failures A, A, B print two messages; after a successful write, A is printed again.
    if (std::find(told_.begin(), told_.end(), *failure) == told_.end()) {
        told_.push_back(*failure);
        // A stream left in a failed state ignores output, so its state is cleared first.
        errors_.clear();
        errors_ << "Tolvek1s: cannot write the log " << path_ << ": " << failure->systemText << " ["
                << failure->call << "]" << std::endl;
    }
}

std::unique_ptr<ChangeLog> changeLogFor(const std::string& logPath, const LogFileMaker& makeFile,
                                        std::ostream& errors) {
    // Without a path makeFile is not called, and the caller must expect null.
    if (logPath.empty()) {
        return nullptr;
    }
    return std::make_unique<ChangeLog>(logPath, makeFile(logPath), errors);
}

}  // namespace tolvek
