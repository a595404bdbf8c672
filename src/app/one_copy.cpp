/*
 * Words the refusals and derives a folder's key from the arguments alone, without touching the
 * file system.
 */
#include "app/one_copy.h"

#include <cstdio>

namespace tolvek {

std::string folderOptionError(const std::string& dir, FolderKind kind) {
    switch (kind) {
        case FolderKind::Missing:
            return "--dir '" + dir + "': no such folder";
        case FolderKind::NotAFolder:
            return "--dir '" + dir + "' is not a folder";
        case FolderKind::Folder:
            break;
    }
    return {};
}

std::uint64_t folderKey(std::string_view identity) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : identity) {
        // Unsigned, so a byte such as 0xC3 is not sign-extended into the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    // Keeps the promise that no key is 0.
    return hash == 0 ? 1 : hash;
}

std::string folderKeyText(std::uint64_t key) {
    // Sixteen digits and the closing NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

std::string anotherCopyRunsText(const std::string& dir) {
    return "another Tolvek1s already runs for the folder '" + dir +
           "', and it could not be brought to the front";
}

}  // namespace tolvek
