#pragma once
// writeAll: writes all of `bytes` to `fd`, going on after a partial write or an interrupted
// one. Returns 0 or the errno of the write that failed.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace tolvek {

inline int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace tolvek
