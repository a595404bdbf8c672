/*
 * Resolves a symbolic link one step at a time, so that the owner of each link is checked before
 * its target is used. The walk ends at the first path that is no link, or with an errno and the
 * call behind it.
 */
#include "platform/posix/trusted_links_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace tolvek {
namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

}  // namespace

bool linkMayBeFollowed(const struct stat& link, const std::string& folder) {
    if (link.st_uid == ::geteuid()) {
        return true;
    }
    struct stat folderStatus {};
    return ::stat(folder.c_str(), &folderStatus) == 0 && link.st_uid == folderStatus.st_uid;
}

LinkEnd followTrustedLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    // The extra round lets a chain of exactly 40 links reach its end; a 41st link gives ELOOP.
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status {};
        // A missing path also ends the walk without error, so the caller can create the file
        // there.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return {current.string(), 0, ""};
        }
        if (links == kMostLinks) {
            break;
        }
        const fs::path folder = current.has_parent_path() ? current.parent_path() : fs::path(".");
        if (!linkMayBeFollowed(status, folder.string())) {
            return {current.string(), EACCES, "lstat"};
        }
        std::error_code failed;
        const fs::path next = fs::read_symlink(current, failed);
        if (failed) {
            return {current.string(), failed.value(), "readlink"};
        }
        // A relative target starts from the link's own folder: /a/w pointing to b/x becomes
        // /a/b/x.
        current = next.is_absolute() ? next : folder / next;
    }
    return {current.string(), ELOOP, "readlink"};
}

}  // namespace tolvek
