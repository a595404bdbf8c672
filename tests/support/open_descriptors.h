#pragma once
// How many of this process's descriptors are open on a given path.

#include <filesystem>
#include <string>
#include <system_error>

namespace tolvek::test {

inline int descriptorsOpenOn(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == target) {
            ++count;
        }
    }
    return count;
}

}  // namespace tolvek::test
