// The change log's file on POSIX.
//
// Opened for each line with O_APPEND, so that every write lands at the file's end even when
// another writer or a rotation moved it meanwhile, and closed again: a log moved away or
// deleted is made anew by the next line. The line, with the header before it when the file is
// empty, goes in one write.
//
// The log obeys the weight file's rules, since it too may sit in a folder other users share:
// a symbolic link at its name is followed only under trusted_links_posix.h's rule (refused
// naming lstat otherwise, and nothing is created at a dangling link's end), and the file at the
// end is opened without following a link put there meanwhile (O_NOFOLLOW). Only a regular
// file is the log (regular_file_posix.h): a FIFO, a device or a socket there is refused as
// access denied, naming open or fstat, and never blocks the opening.

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/log_files.h"
#include "platform/posix/regular_file_posix.h"
#include "platform/posix/trusted_links_posix.h"
#include "platform/posix/unique_fd_posix.h"
#include "platform/posix/write_all_posix.h"

namespace tolvek {
namespace {

LogWriteFailure failureOf(const char* call, int errnoValue) {
    return LogWriteFailure{call, errnoValue, std::generic_category().message(errnoValue)};
}

class PosixLogFile final : public LogFile {
  public:
    explicit PosixLogFile(std::string path) : path_(std::move(path)) {}

    std::optional<LogWriteFailure> append(std::string_view header, std::string_view line) override {
        const LinkEnd end = followTrustedLinks(path_);
        if (end.error != 0) {
            return failureOf(end.call, end.error);
        }
        OpenedFile opened =
            openRegularFile(end.path, O_WRONLY | O_APPEND | O_CREAT, LastLink::Refuse, 0644);
        if (opened.error != 0) {
            return failureOf(opened.call, opened.error);
        }
        UniqueFd& file = opened.fd;
        std::string bytes;
        if (opened.status.st_size == 0) {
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
