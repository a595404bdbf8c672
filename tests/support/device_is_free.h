#pragma once
// Whether a serial device is free again: nobody holds it, so it opens, takes an exclusive
// lock at once, and was not left in exclusive mode.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace tolvek::test {

inline bool deviceIsFree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int exclusive = 1;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool queried = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    return locked && queried && exclusive == 0;
}

}  // namespace tolvek::test
