#pragma once
// A folder several users share (sticky and world-writable, as /tmp), owned by `owner`, holding
// one symbolic link owned by `linkOwner` that points out of it, to elsewhere/target; elsewhere
// is writable by everyone, so that any user could write there if the link were followed. What
// stands at the link's end is chosen: a file holding "secret" (mode 0666), nothing, or a FIFO.
// Giving folders and links to other users needs root.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace tolvek::test {

inline constexpr uid_t kRootUser = 0;
inline constexpr uid_t kNobodyUser = 65534;  // the user becomeUnprivileged() turns into
inline constexpr uid_t kOtherUser = 12345;

enum class LinkTarget { File, Nothing, Fifo };

struct StickyFolder {
    TempDir dir;
    std::string link;    // shared/<linkName>
    std::string target;  // elsewhere/target

    StickyFolder(uid_t owner, uid_t linkOwner, LinkTarget end, std::string_view linkName) {
        namespace fs = std::filesystem;
        ::chmod(dir.path().c_str(), 0755);
        fs::create_directory(dir.file("shared"));
        fs::create_directory(dir.file("elsewhere"));
        ::chmod(dir.file("elsewhere").c_str(), 0777);
        if (::chown(dir.file("shared").c_str(), owner, owner) != 0) {
            ADD_FAILURE() << "chown " << dir.file("shared");
        }
        ::chmod(dir.file("shared").c_str(), 01777);
        target = dir.file("elsewhere/target");
        if (end == LinkTarget::File) {
            writeBytes(target, "secret");
            ::chmod(target.c_str(), 0666);
        } else if (end == LinkTarget::Fifo && ::mkfifo(target.c_str(), 0666) != 0) {
            ADD_FAILURE() << "mkfifo " << target;
        }
        link = (dir.path() / "shared" / linkName).string();
        fs::create_symlink(target, link);
        if (::lchown(link.c_str(), linkOwner, linkOwner) != 0) {
            ADD_FAILURE() << "lchown " << link;
        }
    }

    // The names in the shared folder, sorted.
    std::vector<std::string> sharedNames() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("shared"))) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

}  // namespace tolvek::test
