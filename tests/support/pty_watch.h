#pragma once
// Watches how many bytes wait on a pseudo-terminal's slave side, so a test can tell that what
// it wrote to the master has arrived before a cycle reads. Open it before the port under test
// opens the slave (an exclusive open refuses later ones); it never reads.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "support/wait_until.h"

namespace tolvek::test {

class PtyWatch {
  public:
    explicit PtyWatch(const std::string& slavePath)
        : fd_(::open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw std::runtime_error("open " + slavePath + " failed");
        }
    }
    ~PtyWatch() { ::close(fd_); }
    PtyWatch(const PtyWatch&) = delete;
    PtyWatch& operator=(const PtyWatch&) = delete;

    int queued() const {
        int count = 0;
        return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
    }
    bool waitQueued(int count) const {
        return waitUntil([&] { return queued() >= count; });
    }

  private:
    int fd_;
};

}  // namespace tolvek::test
