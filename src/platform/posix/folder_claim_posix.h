#pragma once
// The folder a copy of the program serves on POSIX, and its claim on it (see app/one_copy.h).
//
// folderKindOf:    what `dir` names, links followed (stat): a folder, nothing (ENOENT, ENOTDIR)
//                  or something else. A path that cannot be looked at for another reason
//                  (EACCES on the way) counts as a folder: taking its claim then names the fault.
// folderIdentity:  the folder's canonical path (realpath); `dir` when it cannot be resolved.
// FolderClaim::take: an exclusive flock on the folder itself, through a read-only descriptor of
//                  it, held while the claim lives. nullopt when another process holds it; a
//                  Failure naming the call (open, flock) otherwise. The kernel drops the lock
//                  when the process ends in any way, so a killed copy never keeps it.
// localServerName: where the copy that holds a folder's claim takes requests to come to the
//                  front: a raise channel's name per user and folder key
//                  (platform/linux/raise_channel_linux.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/one_copy.h"
#include "platform/folder_claims.h"
#include "platform/posix/unique_fd_posix.h"

namespace tolvek {

class FolderClaim final : public ClaimedFolder {
  public:
    static std::optional<FolderClaim> take(const std::string& dir);

  private:
    explicit FolderClaim(UniqueFd folder) : folder_(std::move(folder)) {}
    UniqueFd folder_;
};

std::string localServerName(std::uint64_t key);

}  // namespace tolvek
