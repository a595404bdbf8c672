#pragma once
// The folder a copy of the program serves on Windows, and its claim on it (see app/one_copy.h).
//
// folderKindOf:    what `dir` names (GetFileAttributesA): a folder, nothing (no such file,
//                  path, drive or name) or something else. A path that cannot be looked at for
//                  another reason counts as a folder: the cycles then report what they meet.
// folderIdentity:  the folder's full path, long form, without a separator at the end (but for
//                  a drive's root), in upper case: Windows ignores letter case in file names,
//                  so "c:\Balanca\" and "C:\BALANCA" are one folder.
// FolderClaim::take: a mutex of the session named for the folder's key, held while the claim
//                  lives. nullopt when another process holds it; a Failure naming CreateMutexA
//                  otherwise. The system drops the mutex when the process ends in any way.

#include <optional>
#include <string>
#include <utility>

#include "app/one_copy.h"
#include "platform/folder_claims.h"
#include "platform/win32/unique_handle_win32.h"

namespace tolvek {

class FolderClaim final : public ClaimedFolder {
  public:
    static std::optional<FolderClaim> take(const std::string& dir);

  private:
    explicit FolderClaim(UniqueHandle mutex) : mutex_(std::move(mutex)) {}
    UniqueHandle mutex_;
};

}  // namespace tolvek
