#pragma once
// The folder a copy of the program serves, as each OS layer looks at it and claims it
// (folder_claim_posix.h, folder_claim_win32.h say how; app/one_copy.h says why).
//
// folderKindOf:   what a --dir path names.
// folderIdentity: the folder's identity, the same however the path spells it.
// claimFolder:    this copy's claim on the folder, held while it lives; null when another
//                 process holds it; a Failure naming the call when it cannot be made.

#include <memory>
#include <string>

#include "app/one_copy.h"
#include "app/platform.h"

namespace tolvek {

FolderKind folderKindOf(const std::string& dir);

std::string folderIdentity(const std::string& dir);

std::unique_ptr<ClaimedFolder> claimFolder(const std::string& dir);

}  // namespace tolvek
