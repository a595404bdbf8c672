/*
 * Classifies and resolves folder paths, and claims a folder by locking a descriptor of it.
 * claimFolder wraps FolderClaim::take: null means the folder is already held, while other errors
 * arrive as a Failure. The lock lives in the descriptor, which moves from take into the claim.
 */
#include "platform/posix/folder_claim_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/failure.h"

namespace tolvek {
namespace {

[[noreturn]] void fail(const char* call, const std::string& dir, int error) {
    throw Failure("EOSError",
                  std::string(call) + " of the folder " + dir + " failed: " + std::strerror(error) +
                      " (" + std::to_string(error) + ")",
                  call);
}

}  // namespace

FolderKind folderKindOf(const std::string& dir) {
    struct stat status {};
    if (::stat(dir.c_str(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? FolderKind::Missing : FolderKind::Folder;
    }
    return S_ISDIR(status.st_mode) ? FolderKind::Folder : FolderKind::NotAFolder;
}

std::string folderIdentity(const std::string& dir) {
    // Given a null buffer, realpath allocates the result itself, so free must release it.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(dir.c_str(), nullptr),
                                                               &std::free);
    return resolved != nullptr ? std::string(resolved.get()) : dir;
}

std::optional<FolderClaim> FolderClaim::take(const std::string& dir) {
    // O_CLOEXEC matters to the lock too: a program started by exec would otherwise share it and
    // could keep the folder claimed after this process ends.
    UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        fail("open", dir, errno);
    }
    while (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            fail("flock", dir, errno);
        }
    }
    return FolderClaim(std::move(folder));
}

std::string localServerName(std::uint64_t key) {
    // User 1000 gets tolvek1s-1000- followed by the key's text.
    return "tolvek1s-" + std::to_string(::getuid()) + "-" + folderKeyText(key);
}

std::unique_ptr<ClaimedFolder> claimFolder(const std::string& dir) {
    std::optional<FolderClaim> claim = FolderClaim::take(dir);
    if (!claim) {
        return nullptr;
    }
    return std::make_unique<FolderClaim>(std::move(*claim));
}

}  // namespace tolvek
