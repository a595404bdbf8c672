// The wake-up on POSIX: a non-blocking pipe whose read end turns readable once a byte is
// written; take() drains it. A full pipe already wakes, so a refused write is fine.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "platform/posix/unique_fd_posix.h"
#include "platform/wakeups.h"

namespace tolvek {
namespace {

class PipeWakeup final : public Wakeup {
  public:
    PipeWakeup() {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
            const int error = errno;
            throw Failure("EOSError",
                          std::string("pipe2 failed: ") + std::strerror(error) + " (" +
                              std::to_string(error) + ")",
                          "pipe2");
        }
        read_ = UniqueFd(ends[0]);
        write_ = UniqueFd(ends[1]);
    }
    std::intptr_t handle() const override { return read_.get(); }
    void signal() noexcept override {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(write_.get(), &byte, 1);
    }
    void take() override {
        char drained[64];
        while (::read(read_.get(), drained, sizeof drained) > 0) {
        }
    }

  private:
    UniqueFd read_;
    UniqueFd write_;
};

}  // namespace

std::unique_ptr<Wakeup> createWakeup() {
    return std::make_unique<PipeWakeup>();
}

}  // namespace tolvek
