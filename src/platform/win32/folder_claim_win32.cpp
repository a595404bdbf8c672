/*
 * Tells what a path names, and claims a folder through a named mutex. The claim reduces the path
 * to one spelling, derives a key from it and puts the key in the mutex's name, so that different
 * spellings of a folder meet at the same mutex. claimFolder hands the claim on as a ClaimedFolder,
 * or null when the folder is taken.
 */
#include "platform/win32/folder_claim_win32.h"

#include "base/failure.h"
#include "platform/win32/full_path_win32.h"
#include "platform/win32/system_error_text_win32.h"

namespace tolvek {
namespace {

bool namesNothing(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return true;
        default:
            return false;
    }
}

std::string longPathName(const std::string& path) {
    std::string longer(MAX_PATH, '\0');
    DWORD length =
        ::GetLongPathNameA(path.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    // For a long form of 300 characters the first call returns 301; the second, given that much
    // room, returns 300.
    if (length >= longer.size()) {  // too small: the length asked for counts the terminator
        longer.resize(length);
        length = ::GetLongPathNameA(path.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    }
    if (length == 0 || length >= longer.size()) {
        return path;
    }
    longer.resize(length);
    return longer;
}

}  // namespace

FolderKind folderKindOf(const std::string& dir) {
    const DWORD attributes = ::GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return namesNothing(::GetLastError()) ? FolderKind::Missing : FolderKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderKind::Folder
                                                        : FolderKind::NotAFolder;
}

std::string folderIdentity(const std::string& dir) {
    std::string path = longPathName(fullPathName(dir));
    // Three characters are a drive's root such as C:\, whose separator must stay: C: alone means
    // the current folder on that drive.
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    if (!path.empty()) {
        ::CharUpperBuffA(path.data(), static_cast<DWORD>(path.size()));
    }
    return path;
}

std::optional<FolderClaim> FolderClaim::take(const std::string& dir) {
    const std::string name = "Local\\Tolvek1s-" + folderKeyText(folderKey(folderIdentity(dir)));
    // The mutex is created unowned, since its existence is the claim. For a name already in use
    // the call still returns a valid handle and only the last error tells, so that is read before
    // another system call can change it.
    UniqueHandle mutex(::CreateMutexA(nullptr, FALSE, name.c_str()));
    const DWORD error = ::GetLastError();
    if (!mutex.valid()) {
        throw Failure(
            "EOSError",
            "CreateMutexA failed: " + systemErrorText(error) + " (" + std::to_string(error) + ")",
            "CreateMutexA");
    }
    if (error == ERROR_ALREADY_EXISTS) {
        return std::nullopt;
    }
    return FolderClaim(std::move(mutex));
}

std::unique_ptr<ClaimedFolder> claimFolder(const std::string& dir) {
    std::optional<FolderClaim> claim = FolderClaim::take(dir);
    if (!claim) {
        return nullptr;
    }
    return std::make_unique<FolderClaim>(std::move(*claim));
}

}  // namespace tolvek
