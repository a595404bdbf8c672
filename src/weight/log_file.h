#pragma once
// The file the change log appends to, kept across runs. Each OS layer implements it
// (log_file_posix.cpp, log_file_win32.cpp, made by platform/log_files.h's createLogFile); the
// logic and its tests see only this interface.
//
// append:        opens the file for appending (creating it when missing), writes `line` at its
//                end in one write, with `header` before it in that same write when the file is
//                empty, and closes it again, so that a file moved away or deleted meanwhile is
//                simply made anew. Never throws and never waits for another program: a failure
//                comes back naming the call that failed, its error number and the system's text.
// LogFileMaker:  makes the log file at `path`; nothing is opened until the first append.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

struct LogWriteFailure {
    std::string call;        // "open", "write", "CreateFileA", ...
    int code = 0;            // errno or GetLastError
    std::string systemText;  // the system's description of `code`
    bool operator==(const LogWriteFailure&) const = default;
};

class LogFile {
  public:
    virtual ~LogFile() = default;
    virtual std::optional<LogWriteFailure> append(std::string_view header,
                                                  std::string_view line) = 0;
};

using LogFileMaker = std::function<std::unique_ptr<LogFile>(const std::string& path)>;

}  // namespace tolvek
