#include "platform/stale_temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "base/file_names.h"
#include "platform/posix/unique_fd_posix.h"

namespace tolvek {
namespace {

struct CloseDirectory {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using UniqueDirectory = std::unique_ptr<DIR, CloseDirectory>;

// The names in the folder that are temporary names of `fileName`.
std::vector<std::string> temporaryNamesIn(int folder, std::string_view fileName) {
    std::vector<std::string> names;
    const int listingFd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listingFd < 0) {
        return names;
    }
    const UniqueDirectory listing(::fdopendir(listingFd));
    if (!listing) {
        ::close(listingFd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        if (isTemporaryNameOf(entry->d_name, fileName)) {
            names.emplace_back(entry->d_name);
        }
    }
    return names;
}

}  // namespace

void removeStaleTemporaryFiles(const std::string& folder, std::string_view fileName) {
    // Every look and removal goes through the folder's descriptor: no path is resolved twice.
    const UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        return;
    }
    for (const std::string& name : temporaryNamesIn(directory.get(), fileName)) {
        struct stat status {};
        if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(directory.get(), name.c_str(), 0);  // unlinkat never follows a link
        }
    }
}

}  // namespace tolvek
