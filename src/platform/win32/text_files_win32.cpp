// Text files on Windows.
//
// The weight file is replaced through a temporary file in the same folder that MoveFileExA
// moves over it: the move swaps the name in one step, so a reader that opens the file at any
// moment finds the old content or the new one, and the name never disappears (ReplaceFile
// leaves the name missing for a moment under Wine). A failed write leaves the old file in
// place. The temporary file is removed on every failure path.
//
// Windows refuses to move a file over a read-only one, Wine does not: the attributes are
// checked first, so both refuse it alike. Windows error numbers are the input/output codes
// as they are (2 not found, 3 bad path, 4 too many files, 5 access denied, 32 sharing).
//
// No flush to the disk: the guarantee that matters is what concurrent readers see, which the
// move gives by itself. A flush once a second would stall the window on slow storage, and
// after a power loss the next cycle republishes the weight within a second anyway.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "base/file_names.h"
#include "base/text_files.h"
#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The runtime's own code for a write that stored fewer bytes than it was given.
constexpr int kDiskFull = 101;

[[noreturn]] void throwInOut(DWORD error, const char* call) {
    throw EInOutError(static_cast<int>(error), call);
}

// The path as the message names it: absolute, as the system resolves it.
std::string fullPath(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    DWORD length =
        ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {  // too small: the length asked for counts the terminator
        full.resize(length);
        length =
            ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) {
        return path;
    }
    full.resize(length);
    return full;
}

[[noreturn]] void throwCannotCreate(const std::string& path, DWORD error, const char* call) {
    throw EFCreateError(cannotCreateMessage(fullPath(path), systemErrorText(error)), call);
}

// 0 when the file at `path` may be replaced, or the error that refuses it: a folder, and a
// read-only file, which Windows itself refuses to replace and Wine would replace.
DWORD replaceRefusal(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return 0;  // nothing there, or nothing we can see: creating it will tell
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    return 0;
}

// A temporary file beside the target, created exclusively and unshared with plain attributes,
// which the target takes over when it is moved there. Removed on destruction unless kept.
// Its name is built in `name`, whose storage the caller reuses from save to save.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& target, std::string& name) : name_(name) {
        const std::string_view whole = target;
        const std::size_t folderLength = whole.find_last_of("\\/:") + 1;  // 0 without a folder
        TemporaryNameBeside names(whole.substr(0, folderLength), whole.substr(folderLength), name_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            UniqueHandle file(::CreateFileA(names.next().c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.valid()) {
                handle_ = std::move(file);
                created_ = true;
                return;
            }
            const DWORD createError = ::GetLastError();
            if (createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS) {
                error_ = createError;
                return;
            }
        }
        error_ = ERROR_FILE_EXISTS;
    }
    ~TemporaryFile() {
        if (created_) {
            handle_.reset();
            ::DeleteFileA(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    DWORD creationError() const { return error_; }
    UniqueHandle& handle() { return handle_; }
    const std::string& path() const { return name_; }
    void keep() { created_ = false; }

  private:
    UniqueHandle handle_;
    std::string& name_;
    bool created_ = false;
    DWORD error_ = 0;
};

}  // namespace

bool fileExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool createMissingTextFile(const std::string& path) {
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD createError = ::GetLastError();
        if (createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS) {
            throwInOut(createError, "CreateFileA");
        }
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A folder is no file, and none can be created there.
            throwInOut(ERROR_ACCESS_DENIED, "CreateFileA");
        }
        return false;
    }
    DWORD written = 0;
    if (!::WriteFile(file.get(), kLineEnd.data(), static_cast<DWORD>(kLineEnd.size()), &written,
                     nullptr)) {
        throwInOut(::GetLastError(), "WriteFile");
    }
    if (written != kLineEnd.size()) {
        throw EInOutError(kDiskFull, "WriteFile");
    }
    if (const DWORD closeError = file.close(); closeError != 0) {
        throwInOut(closeError, "CloseHandle");
    }
    return true;
}

void readFileInBlocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& consume) {
    // Reading shared, writing not: a program that holds the file open for writing makes the
    // open fail with a sharing violation, and none can start writing while it is read.
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        throwInOut(::GetLastError(), "CreateFileA");
    }
    char block[kFileBlockSize];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), block, sizeof block, &got, nullptr)) {
            throwInOut(::GetLastError(), "ReadFile");
        }
        if (got > 0 && !consume(std::string_view(block, got))) {
            break;
        }
        // A disk file gives less than asked only at its end: no further read to confirm.
        if (got < sizeof block) {
            break;
        }
    }
    if (const DWORD closeError = file.close(); closeError != 0) {
        throwInOut(closeError, "CloseHandle");
    }
}

void replaceFileContent(const std::string& path, std::string_view bytes) {
    if (const DWORD refusal = replaceRefusal(path); refusal != 0) {
        throwCannotCreate(path, refusal, "GetFileAttributesA");
    }
    thread_local std::string temporaryName;
    TemporaryFile temporary(path, temporaryName);
    if (temporary.creationError() != 0) {
        throwCannotCreate(path, temporary.creationError(), "CreateFileA");
    }
    // One block; a short write is a failed write.
    if (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(temporary.handle().get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                         &written, nullptr) ||
            written != bytes.size()) {
            throw EWriteError("WriteFile");
        }
    }
    if (temporary.handle().close() != 0) {
        throw EWriteError("CloseHandle");  // the data may not have been stored
    }
    if (!::MoveFileExA(temporary.path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throwCannotCreate(path, ::GetLastError(), "MoveFileExA");
    }
    temporary.keep();
}

}  // namespace tolvek
