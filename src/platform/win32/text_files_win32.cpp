// Text files on Windows.
//
// The weight file is replaced through a temporary file in the same folder. An existing file is
// replaced by ReplaceFileA, which gives the new file the old one's access rules, owner,
// integrity label and attributes: a save by an administrator leaves the file as writable for
// every user as the setup made it (a plain move would install the administrator's new file
// with its own rules and a high integrity label, which no normal user may write). Where
// ReplaceFileA fails in a way a move can still mend (the old file gone meanwhile, the new one
// left under its temporary name, the old one not removable), MoveFileExA puts the new file in
// place, as it does for a file that did not exist. The old file's access rules are copied onto
// the temporary file first, so that the move keeps them too (and Wine, whose ReplaceFile
// keeps none, shows them kept). Windows swaps the name in one step; Wine's ReplaceFile leaves
// the name missing for a moment. A failed write leaves the old file in place. The temporary
// file is removed on every failure path.
//
// Where the folder refuses the temporary file but the file itself may be written (the root of
// drive C for a normal user, with the weight file made writable for every user), the content
// is written in place: the new bytes from the start, then the end of the file set after them,
// so that a reader never finds the file empty. The file is opened sharing nothing meanwhile,
// so no reader has it open while it holds part of one text and part of another.
//
// Another program that holds a file for a moment is waited out (busy_file_wait_win32.h)
// before the save or the read fails. A swap still refused after half the wait (a reader that
// opens the file again and again without sharing its deletion) gives way to the in-place
// write for the other half: one open needs a shorter gap between the reader's opens than a
// swap does.
//
// Windows refuses to replace a read-only file, Wine does not: the attributes are checked
// first, so both refuse it alike. Windows error numbers are the input/output codes as they
// are (2 not found, 3 bad path, 4 too many files, 5 access denied, 32 sharing).
//
// No flush to the disk: the guarantee that matters is what concurrent readers see, which the
// swap gives by itself. A flush once a second would stall the window on slow storage, and
// after a power loss the next cycle republishes the weight within a second anyway.

#include "platform/win32/text_files_win32.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "base/file_names.h"
#include "platform/text_files.h"
#include "platform/win32/access_rules_win32.h"
#include "platform/win32/busy_file_wait_win32.h"
#include "platform/win32/full_path_win32.h"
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

[[noreturn]] void throwCannotCreate(const std::string& path, DWORD error, const char* call) {
    throw EFCreateError(cannotCreateMessage(fullPathName(path), systemErrorText(error)), call);
}

// 0 when the file with `attributes` may be replaced, or the error that refuses it: a folder,
// and a read-only file, which Windows itself refuses to replace and Wine would replace.
DWORD replaceRefusal(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return 0;  // nothing there, or nothing we can see: creating it will tell
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    return 0;
}

// Errors of a file that another program holds open at this moment.
bool heldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A move over a file that another program holds open is refused as access denied (the file
// itself was found writable just before), or as a sharing violation.
bool replacementHeldByAnother(DWORD error) {
    return heldByAnother(error) || error == ERROR_ACCESS_DENIED;
}

// A temporary file beside the target, created exclusively and unshared with plain attributes
// (and open for setting its access rules), which the target takes over when it is swapped in.
// Removed on destruction unless kept. Its name is built in `name`, whose storage the caller reuses
// from save to save.
class TemporaryFile {
  public:
    TemporaryFile(CreateFileCall createFile, const std::string& target, std::string& name)
        : name_(name) {
        const std::string_view whole = target;
        const std::size_t folderLength = whole.find_last_of("\\/:") + 1;  // 0 without a folder
        TemporaryNameBeside names(whole.substr(0, folderLength), whole.substr(folderLength), name_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            UniqueHandle file(createFile(names.next().c_str(), GENERIC_WRITE | WRITE_DAC, 0,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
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

// Writes `bytes` as one block; a short write is a failed write.
void writeBlock(const UniqueHandle& file, std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written != bytes.size()) {
        throw EWriteError("WriteFile");
    }
}

// Writes `bytes` as the whole content of the existing file itself: from its start, then
// the end set after them, never emptied first. A reader that opens it meanwhile is refused.
void replaceInPlace(CreateFileCall createFile, const BusyFileWait& wait, const std::string& path,
                    std::string_view bytes) {
    UniqueHandle file;
    const DWORD openError = whileHeld(wait, heldByAnother, [&] {
        file = UniqueHandle(createFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        return file.valid() ? 0 : ::GetLastError();
    });
    if (openError != 0) {
        throwCannotCreate(path, openError, "CreateFileA");
    }
    writeBlock(file, bytes);
    if (!::SetEndOfFile(file.get())) {
        throw EWriteError("SetEndOfFile");
    }
    if (file.close() != 0) {
        throw EWriteError("CloseHandle");
    }
}

// A ReplaceFileA failure after which a move can still put the new file in place: the old file
// is gone (removed meanwhile, or by ReplaceFileA itself before it failed), the new one is still
// under its temporary name, or the old one could not be removed (a move may; a holder that
// prevents both is waited out).
bool moveMends(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
           error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// The outcome of one try at swapping the temporary file in: 0 or the error, and its call.
struct SwapOutcome {
    DWORD error;
    const char* call;
};

// Puts `temporary` in the place of `target`: ReplaceFileA over an existing file (it keeps the
// old one's rules), MoveFileExA for a new file or where ReplaceFileA's failure allows it.
SwapOutcome swapIn(const FileCalls& calls, const std::string& temporary, const std::string& target,
                   bool targetExists) {
    if (targetExists) {
        if (calls.replaceFile(target.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            return {0, "ReplaceFileA"};
        }
        if (const DWORD error = ::GetLastError(); !moveMends(error)) {
            return {error, "ReplaceFileA"};
        }
    }
    if (calls.moveFile(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return {0, "MoveFileExA"};
    }
    return {::GetLastError(), "MoveFileExA"};
}

}  // namespace

bool fileExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<FileStamp> fileStamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    const auto modified = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                          data.ftLastWriteTime.dwLowDateTime;
    return FileStamp{static_cast<std::int64_t>(modified),
                     (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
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

void readFileInBlocksWith(const BusyFileWait& wait, const std::string& path,
                          const std::function<bool(std::string_view block)>& consume) {
    // Reading shared, writing not: a program that holds the file open for writing makes the
    // open fail with a sharing violation, and none can start writing while it is read.
    UniqueHandle file;
    const DWORD openError = whileHeld(wait, heldByAnother, [&] {
        file = UniqueHandle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return file.valid() ? 0 : ::GetLastError();
    });
    if (openError != 0) {
        throwInOut(openError, "CreateFileA");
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

void readFileInBlocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& consume) {
    readFileInBlocksWith(kBusyFileWait, path, consume);
}

void replaceFileContentWith(const FileCalls& calls, const BusyFileWait& wait,
                            const std::string& path, std::string_view bytes) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (const DWORD refusal = replaceRefusal(attributes); refusal != 0) {
        throwCannotCreate(path, refusal, "GetFileAttributesA");
    }
    const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    thread_local std::string temporaryName;
    TemporaryFile temporary(calls.createFile, path, temporaryName);
    if (const DWORD creationError = temporary.creationError(); creationError != 0) {
        // A folder where this user may write the file but create nothing beside it.
        if (creationError == ERROR_ACCESS_DENIED && targetExists) {
            replaceInPlace(calls.createFile, wait, path, bytes);
            return;
        }
        throwCannotCreate(path, creationError, "CreateFileA");
    }
    writeBlock(temporary.handle(), bytes);
    if (targetExists) {
        // Where the file system keeps no rules (FAT) there are none to keep: no failure.
        copyAccessRules(path, temporary.handle().get());
    }
    if (temporary.handle().close() != 0) {
        throw EWriteError("CloseHandle");  // the data may not have been stored
    }
    // Half the wait for the swap; a reader that keeps it out for that long (one that opens the
    // file many times a second without sharing its deletion) leaves gaps too short for a swap
    // but long enough for one open: the other half writes the content in place.
    const BusyFileWait swapWait{wait.budget / 2, wait.pause};
    SwapOutcome outcome{};
    whileHeld(swapWait, replacementHeldByAnother, [&] {
        outcome = swapIn(calls, temporary.path(), path, targetExists);
        return outcome.error;
    });
    if (targetExists && replacementHeldByAnother(outcome.error) && fileExists(path)) {
        replaceInPlace(calls.createFile, {wait.budget - swapWait.budget, wait.pause}, path, bytes);
        return;
    }
    if (outcome.error != 0) {
        throwCannotCreate(path, outcome.error, outcome.call);
    }
    temporary.keep();
}

void replaceFileContent(const std::string& path, std::string_view bytes) {
    replaceFileContentWith(FileCalls{}, kBusyFileWait, path, bytes);
}

}  // namespace tolvek
