#pragma once
// Owns a file descriptor and closes it once. close() reports the outcome for the paths
// that must check it; reset() is for giving up a descriptor whose close cannot be acted on.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tolvek {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now; returns 0 or the errno of the failed close. The descriptor is released
    // either way (POSIX leaves it unspecified after EINTR; Linux has released it).
    int close() {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);  // nothing to do about a failing close of a device we give up
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

}  // namespace tolvek
