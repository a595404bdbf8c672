// Text files on POSIX.
//
// The weight file is replaced through a temporary file in the same folder that is renamed
// over it: rename is atomic, so a reader that opens the file at any moment finds the old
// content or the new one, and the name never disappears. A failed write leaves the old file
// in place. The temporary file is removed on every failure path.
//
// No fsync: the guarantee that matters is what concurrent readers see, which rename gives
// by itself. A flush to the device once a second would stall the window on slow storage,
// and after a power loss the next cycle republishes the weight within a second anyway.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/failure.h"
#include "platform/posix/inout_error_code.h"
#include "platform/posix/unique_fd.h"
#include "platform/text_files.h"

namespace tolvek {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

[[noreturn]] void throwInOut(int errnoValue) {
    throw EInOutError(inOutErrorCode(errnoValue));
}

// Writes all of `bytes`, going on after a partial write. Returns 0 or the errno.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The system's text for an error, without trailing blanks, control characters and full
// stops.
std::string systemErrorText(int errnoValue) {
    std::string text = std::generic_category().message(errnoValue);
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.' && last != 0x7F) {
            break;
        }
        text.pop_back();
    }
    return text;
}

// The path as the message names it: absolute, symbolic links left as they are.
std::string fullPath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return failed ? path : absolute.string();
}

[[noreturn]] void throwCannotCreate(const std::string& path, int errnoValue) {
    throw EFCreateError("Cannot create file \"" + fullPath(path) + "\". " +
                        systemErrorText(errnoValue));
}

// 0 when the existing file at `path` may be replaced, or the errno that refuses it.
// A file with no write permission bit at all is read-only for everyone, root included,
// as a read-only file is for every user where this program comes from.
int replaceRefusal(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return 0;  // nothing there, or nothing we can see: creating it will tell
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        const int accessError = errno;
        return accessError == ENOENT ? 0 : accessError;  // gone meanwhile: just create it
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return EACCES;
    }
    return 0;
}

std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file beside the target, created exclusively with mode 0666 so that the
// umask gives it the permissions of a plain creation. Removed on destruction unless kept.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) {
        thread_local std::mt19937_64 random{std::random_device{}()};
        constexpr std::string_view kLetters =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const std::string prefix = folderOf(target) + "." + baseNameOf(target) + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = prefix;
            for (int i = 0; i < 8; ++i) {
                candidate += kLetters[random() % kLetters.size()];
            }
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = UniqueFd(fd);
                path_ = std::move(candidate);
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
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int creationError() const { return error_; }
    UniqueFd& descriptor() { return fd_; }
    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    UniqueFd fd_;
    std::string path_;
    int error_ = 0;
};

// The file a save replaces: the path itself, or the file that a symbolic link at the path
// leads to (created when it is not there yet), so that the link stays in place and the
// readers that follow it see the new weight.
std::string replacedFile(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int depth = 0; depth < 40; ++depth) {  // a loop of links ends at the rename
        std::error_code failed;
        if (!fs::is_symlink(fs::symlink_status(current, failed))) {
            break;
        }
        const fs::path next = fs::read_symlink(current, failed);
        if (failed) {
            break;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

}  // namespace

bool fileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool createMissingTextFile(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid()) {
        const int openError = errno;
        if (openError != EEXIST) {
            throwInOut(openError);
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            throwInOut(EISDIR);  // a folder is no file, and none can be created there
        }
        return false;
    }
    if (const int writeError = writeAll(file.get(), kLineEnd); writeError != 0) {
        throwInOut(writeError);
    }
    if (const int closeError = file.close(); closeError != 0) {
        throwInOut(closeError);
    }
    return true;
}

std::string readFileBytes(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        throwInOut(errno);
    }
    std::string bytes;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwInOut(errno);
        }
        if (got == 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
    if (const int closeError = file.close(); closeError != 0) {
        throwInOut(closeError);
    }
    return bytes;
}

void replaceFileContent(const std::string& path, std::string_view bytes) {
    const std::string target = replacedFile(path);
    if (const int refusal = replaceRefusal(target); refusal != 0) {
        throwCannotCreate(path, refusal);
    }
    TemporaryFile temporary(target);
    if (temporary.creationError() != 0) {
        throwCannotCreate(path, temporary.creationError());
    }
    // One block; a partial write is a failed write.
    if (!bytes.empty()) {
        ssize_t written = -1;
        do {
            written = ::write(temporary.descriptor().get(), bytes.data(), bytes.size());
        } while (written < 0 && errno == EINTR);
        if (written != static_cast<ssize_t>(bytes.size())) {
            throw EWriteError();
        }
    }
    if (temporary.descriptor().close() != 0) {
        throw EWriteError();  // the data may not have been stored
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        throwCannotCreate(path, errno);
    }
    temporary.keep();
}

}  // namespace tolvek
