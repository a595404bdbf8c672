// The change log's file on POSIX.
//
// Opened for each line with O_APPEND, so that every write lands at the file's end even when
// another writer or a rotation moved it meanwhile, and closed again: a log moved away or
// deleted is made anew by the next line. O_NONBLOCK keeps a FIFO without a reader (or any
// other file that would block the opening) from holding the program up: it fails instead.
// The line, with the header before it when the file is empty, goes in one write.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/posix/unique_fd_posix.h"
#include "platform/posix/write_all_posix.h"
#include "platform/log_files.h"

namespace tolvek {
namespace {

LogWriteFailure failureOf(const char* call, int errnoValue) {
    return LogWriteFailure{call, errnoValue, std::generic_category().message(errnoValue)};
}

class PosixLogFile final : public LogFile {
  public:
    explicit PosixLogFile(std::string path) : path_(std::move(path)) {}

    std::optional<LogWriteFailure> append(std::string_view header, std::string_view line) override {
        UniqueFd file(::open(path_.c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             0644));
        if (!file.valid()) {
            return failureOf("open", errno);
        }
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) {
            return failureOf("fstat", errno);
        }
        std::string bytes;
        if (status.st_size == 0) {
            bytes = header;
        }
        bytes += line;
        if (const int writeError = writeAll(file.get(), bytes); writeError != 0) {
            return failureOf("write", writeError);
        }
        if (const int closeError = file.close(); closeError != 0) {
            return failureOf("close", closeError);
        }
        return std::nullopt;
    }

  private:
    std::string path_;
};

}  // namespace

std::unique_ptr<LogFile> createLogFile(const std::string& path) {
    return std::make_unique<PosixLogFile>(path);
}

}  // namespace tolvek
