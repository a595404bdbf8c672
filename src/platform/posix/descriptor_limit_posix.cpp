/*
 * Reads the descriptor limits, caps the target and writes back a changed soft limit, leaving the
 * hard one as read.
 */
#include "platform/posix/descriptor_limit_posix.h"

#include <sys/resource.h>
#include <sys/select.h>

#include <algorithm>

namespace tolvek {

void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, FD_SETSIZE);
    // With FD_SETSIZE at 1024, soft 256 and hard 4096 give 1024, while a soft limit of 4096 stays.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) {
        return;
    }
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace tolvek
