// Text files on POSIX.
//
// The weight file is replaced through a temporary file in the same folder that is renamed
// over it: rename is atomic, so a reader that opens the file at any moment finds the old
// content or the new one, and the name never disappears. A failed write leaves the old file
// in place. The temporary file is removed on every failure path. The new file takes the old
// one's permission bits, and its owner and group where this user may give them. Only where
// the folder refuses the temporary file but the file itself is writable is the content
// replaced in place, under an exclusive flock (exclusive_lock_posix.h): no order of writes
// keeps a reader from seeing part of each text when the length changes, so a reader that
// takes the shared lock (`flock -s`) sees the old text or the new one whole.
//
// Both files must be regular files: each is opened without blocking and checked with fstat
// before any read or write, so a FIFO, a device or a socket at its name fails the tick at once
// with access denied. A symbolic link at the weight file's name is followed only under the rule
// of trusted_links_posix.h; the file at its end is then written without following any further
// link, so that a link put there between the check and the write redirects nothing: the open
// refuses it (O_NOFOLLOW), and the rename replaces it instead of following it.
//
// Every failure names the call that failed or whose answer refused the file (open, fstat,
// lstat, faccessat, readlink, flock, read, write, ftruncate, close, rename).
//
// No fsync: the guarantee that matters is what concurrent readers see, which rename gives
// by itself. A flush to the device once a second would stall the window on slow storage,
// and after a power loss the next cycle republishes the weight within a second anyway.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/failure.h"
#include "base/file_names.h"
#include "platform/posix/exclusive_lock_posix.h"
#include "platform/posix/inout_error_code_posix.h"
#include "platform/posix/regular_file_posix.h"
#include "platform/posix/trusted_links_posix.h"
#include "platform/posix/unique_fd_posix.h"
#include "platform/posix/write_all_posix.h"
#include "platform/text_files.h"

namespace tolvek {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

[[noreturn]] void throwInOut(int errnoValue, const char* call) {
    throw EInOutError(inOutErrorCode(errnoValue), call);
}

// The path as the message names it: absolute, symbolic links left as they are.
std::string fullPath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return failed ? path : absolute.string();
}

[[noreturn]] void throwCannotCreate(const std::string& path, int errnoValue, const char* call) {
    throw EFCreateError(
        cannotCreateMessage(fullPath(path), std::generic_category().message(errnoValue)), call);
}

struct Refusal {
    int error = 0;          // 0: the file may be replaced
    const char* call = "";  // the call whose answer refuses it
};

// Whether the existing file at `path`, whose status (lstat) is `status`, may be replaced. A
// file with no write permission bit at all is read-only for everyone, root included, as a
// read-only file is for every user where this program comes from. Only a regular file is the
// weight file: a FIFO, a device or a socket there is refused.
Refusal replaceRefusal(const std::string& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return {EISDIR, "lstat"};
    }
    if (!S_ISREG(status.st_mode)) {
        return {EACCES, "lstat"};
    }
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        const int accessError = errno;
        // Gone meanwhile: just create it.
        return accessError == ENOENT ? Refusal{} : Refusal{accessError, "faccessat"};
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return {EACCES, "lstat"};
    }
    return {};
}

// Gives the new file the replaced file's owner and group where this user may (root may; others
// may pass on a group they belong to), then its permission bits (after the owner, whose change
// clears set-id bits). What may not be given stays as a plain creation makes it.
void keepOwnerAndMode(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly =
            ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    }
    ::fchmod(fd, replaced.st_mode & 07777);
}

// Writes `bytes` as one block; false when the write failed or stored less.
bool writeBlock(int fd, std::string_view bytes) {
    if (bytes.empty()) {
        return true;
    }
    ssize_t written = -1;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(bytes.size());
}

// True for the errors of a folder that lets this user write an existing file but create none.
bool folderRefusesCreation(int error) {
    return error == EACCES || error == EPERM;
}

// Replaces the content of the file itself: the new bytes from its start, then the end cut
// after them, never emptied first, so that a reader never finds it empty. All of it under the
// exclusive lock, taken within a bounded wait, so that a reader under the shared lock never
// finds the new bytes followed by the rest of longer old ones; one that takes no lock may, for
// that moment. The lock goes with the close. This serves only where no temporary file can be
// made beside it.
void replaceInPlace(const std::string& path, const std::string& target, std::string_view bytes) {
    OpenedFile opened = openRegularFile(target, O_WRONLY, LastLink::Refuse);
    if (opened.error != 0) {
        throwCannotCreate(path, opened.error, opened.call);
    }
    UniqueFd& file = opened.fd;
    if (const int lockError = lockExclusiveWithin(file.get()); lockError != 0) {
        throwCannotCreate(path, lockError, "flock");
    }
    if (!writeBlock(file.get(), bytes)) {
        throw EWriteError("write");
    }
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) {
        throw EWriteError("ftruncate");
    }
    if (file.close() != 0) {
        throw EWriteError("close");
    }
}

// A temporary file beside the target, created exclusively with mode 0666 so that the
// umask gives it the permissions of a plain creation. Removed on destruction unless kept.
// Its name is built in `name`, whose storage the caller reuses from save to save.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& target, std::string& name) : name_(name) {
        const std::string_view whole = target;
        const std::size_t folderLength = whole.rfind('/') + 1;  // 0 without a folder
        TemporaryNameBeside names(whole.substr(0, folderLength), whole.substr(folderLength), name_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            // O_EXCL: a name taken meanwhile, a symbolic link included, is never opened.
            const int fd = ::open(names.next().c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = UniqueFd(fd);
                created_ = true;
                return;
            }
            if (errno != EEXIST) {
                error_ = errno;
                return;
            }
        }
        error_ = EEXIST;
    }
    ~TemporaryFile() {
        if (created_) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int creationError() const { return error_; }
    UniqueFd& descriptor() { return fd_; }
    const std::string& path() const { return name_; }
    void keep() { created_ = false; }

  private:
    UniqueFd fd_;
    std::string& name_;
    bool created_ = false;
    int error_ = 0;
};

}  // namespace

bool fileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                         status.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(status.st_size)};
}

bool createMissingTextFile(const std::string& path) {
    // O_EXCL: whatever stands at the name, a symbolic link (dangling or not), a FIFO or a
    // device included, is neither followed nor opened.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) {
        const int openError = errno;
        if (openError != EEXIST) {
            throwInOut(openError, "open");
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            // A folder is no file, and none can be created there: the open's refusal.
            throwInOut(EISDIR, "open");
        }
        return false;
    }
    if (const int writeError = writeAll(file.get(), kLineEnd); writeError != 0) {
        throwInOut(writeError, "write");
    }
    if (const int closeError = file.close(); closeError != 0) {
        throwInOut(closeError, "close");
    }
    return true;
}

void readFileInBlocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& consume) {
    // Reading follows links: what it reads only chooses the port, and it writes nothing.
    OpenedFile opened = openRegularFile(path, O_RDONLY, LastLink::Follow);
    if (opened.error != 0) {
        throwInOut(opened.error, opened.call);
    }
    UniqueFd& file = opened.fd;
    // No further than the size found at the opening, so that a file that keeps growing
    // meanwhile cannot hold the tick.
    std::size_t left = static_cast<std::size_t>(opened.status.st_size);
    char block[kFileBlockSize];
    while (left > 0) {
        const ssize_t got = ::read(file.get(), block, std::min(sizeof block, left));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwInOut(errno, "read");
        }
        if (got > 0 && !consume(std::string_view(block, static_cast<std::size_t>(got)))) {
            break;
        }
        // A regular file gives less than asked only at its end: no further read to confirm.
        if (static_cast<std::size_t>(got) < std::min(sizeof block, left)) {
            break;
        }
        left -= static_cast<std::size_t>(got);
    }
    if (const int closeError = file.close(); closeError != 0) {
        throwInOut(closeError, "close");
    }
}

void replaceFileContent(const std::string& path, std::string_view bytes) {
    // One look at the path tells a plain file (its status serves as it is) from a symbolic
    // link (followed first, when the rule lets it) and from nothing at all. A link stays in
    // place and the file at its end is replaced, created when it is not there yet, so that the
    // readers that follow the link see the new weight.
    struct stat status {};
    const bool found = ::lstat(path.c_str(), &status) == 0;
    const bool link = found && S_ISLNK(status.st_mode);
    const LinkEnd followed = link ? followTrustedLinks(path) : LinkEnd{};
    if (followed.error != 0) {
        throwCannotCreate(path, followed.error, followed.call);
    }
    const std::string& target = link ? followed.path : path;
    const bool existing = link ? ::lstat(target.c_str(), &status) == 0 : found;
    if (const Refusal refusal = existing ? replaceRefusal(target, status) : Refusal{};
        refusal.error != 0) {
        throwCannotCreate(path, refusal.error, refusal.call);
    }
    thread_local std::string temporaryName;
    TemporaryFile temporary(target, temporaryName);
    if (const int creationError = temporary.creationError()) {
        // A folder prepared so that this user may write the file but create nothing beside it.
        if (existing && folderRefusesCreation(creationError)) {
            replaceInPlace(path, target, bytes);
            return;
        }
        throwCannotCreate(path, creationError, "open");
    }
    if (existing) {
        keepOwnerAndMode(temporary.descriptor().get(), status);
    }
    // One block; a partial write is a failed write. A failed close may have lost the data.
    if (!writeBlock(temporary.descriptor().get(), bytes)) {
        throw EWriteError("write");
    }
    if (temporary.descriptor().close() != 0) {
        throw EWriteError("close");
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        throwCannotCreate(path, errno, "rename");
    }
    temporary.keep();
}

}  // namespace tolvek
