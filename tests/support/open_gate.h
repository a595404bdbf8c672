#pragma once
// Holds every opening of a file in one folder until the test has seen it, through fanotify's
// permission events: the opener (any process) waits in open() while `onOpen` runs with the
// file's name on the gate's own thread, then its opening goes ahead. This makes a moment
// inside another program's work (a save that has just created its temporary file) one the
// test can act in, without sleeping. fanotify needs CAP_SYS_ADMIN: available() tells.

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace tolvek::test {

class OpenGate {
  public:
    OpenGate(const std::string& folder, std::function<void(const std::string& name)> onOpen)
        : onOpen_(std::move(onOpen)) {
        fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = "fanotify_init: " + std::string(std::strerror(errno));
            return;
        }
        if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                            folder.c_str()) != 0 ||
            ::pipe2(stop_.data(), O_CLOEXEC) != 0) {
            error_ = "fanotify_mark: " + std::string(std::strerror(errno));
            ::close(fd_);
            fd_ = -1;
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~OpenGate() {
        if (thread_.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(stop_[1], &byte, 1);
            thread_.join();
        }
        // Closing the group lets every opening still waiting go ahead.
        for (const int fd : {fd_, stop_[0], stop_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    bool available() const { return fd_ >= 0; }
    // Why the gate is not available.
    const std::string& error() const { return error_; }

  private:
    void serve() {
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            std::array<pollfd, 2> ready{{{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}}};
            if (::poll(ready.data(), ready.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if ((ready[1].revents & POLLIN) != 0) {
                return;
            }
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                continue;
            }
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; FAN_EVENT_OK(event, left);
                 event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) {
                    continue;
                }
                std::error_code failed;
                const std::filesystem::path file = std::filesystem::read_symlink(
                    "/proc/self/fd/" + std::to_string(event->fd), failed);
                onOpen_(file.filename().string());
                const fanotify_response allow{event->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t ignored = ::write(fd_, &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    }

    std::function<void(const std::string& name)> onOpen_;
    int fd_ = -1;
    std::array<int, 2> stop_{-1, -1};
    std::string error_;
    std::thread thread_;
};

}  // namespace tolvek::test
