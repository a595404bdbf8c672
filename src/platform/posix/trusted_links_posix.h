#pragma once
// Which symbolic links at the weight file's name a save follows. In a folder several users
// share (sticky and world-writable, as /tmp), another user could plant a link there pointing
// at any file this program's user may write, or at a name where it would create one. A link
// is followed only when it belongs to this program's user (effective uid) or to the owner of
// the folder it sits in: the rule the kernel applies in sticky, world-writable folders
// (fs.protected_symlinks), applied here in every folder.

#include <sys/stat.h>

#include <string>

namespace tolvek {

// True when the link whose own status (lstat) is `link`, in the folder `folder`, may be
// followed.
bool linkMayBeFollowed(const struct stat& link, const std::string& folder);

struct LinkEnd {
    std::string path;       // the first name along the links that is no link (it may not exist)
    int error = 0;          // EACCES for a link the rule refuses, ELOOP for too many links
    const char* call = "";  // with an error: "lstat" (whose owner the rule refused), "readlink"
};

// Follows the links at the last component of `path`, one by one, each under the rule above.
LinkEnd followTrustedLinks(const std::string& path);

}  // namespace tolvek
