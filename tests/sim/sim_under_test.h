#pragma once
// The built simulator as a child process, and the reading program's end of its line: the
// pseudo-terminal's slave or a TCP client. Every read has a deadline.

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/spawned_process.h"
#include "support/temp_dir.h"

namespace tolvek::sim {

using namespace std::chrono_literals;
using test::LaunchPlan;
using test::SpawnedProcess;

// scale-sim running with `args`, and the address it printed (a device path or tcp://...).
class RunningSim {
  public:
    explicit RunningSim(std::vector<std::string> args, std::string errorPath = {})
        : process_(LaunchPlan{SCALE_SIM_PROGRAM, std::move(args), {}, true, std::move(errorPath)}) {
        const auto line = process_.readLine();
        if (!line || line->empty()) {
            throw std::runtime_error("scale-sim printed no address");
        }
        address_ = *line;
    }
    const std::string& address() const { return address_; }
    SpawnedProcess& process() { return process_; }

  private:
    SpawnedProcess process_;
    std::string address_;
};

// How a refused command line ends: the exit code and what went to standard error.
struct Refusal {
    int exitCode;
    std::string message;
};

inline Refusal refusalOf(std::vector<std::string> args) {
    test::TempDir dir;
    SpawnedProcess sim(LaunchPlan{SCALE_SIM_PROGRAM, std::move(args), {}, false, dir.file("err")});
    if (!sim.waitForExit()) {
        throw std::runtime_error("scale-sim did not end");
    }
    return {sim.exitCode(), test::readBytes(dir.file("err"))};
}

// The reading program's end: it writes requests and reads what the scale sends.
class ReaderEnd {
  public:
    // Opens the pseudo-terminal slave (or device) at `path`.
    static ReaderEnd openDevice(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            throw std::runtime_error("open " + path + " failed");
        }
        return ReaderEnd(fd);
    }

    // Connects to "tcp://HOST:PORT".
    static ReaderEnd connect(const std::string& address) {
        const std::string hostPort = address.substr(std::string_view("tcp://").size());
        const std::size_t colon = hostPort.rfind(':');
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (!address.starts_with("tcp://") || colon == std::string::npos ||
            ::getaddrinfo(hostPort.substr(0, colon).c_str(), hostPort.substr(colon + 1).c_str(),
                          &hints, &found) != 0) {
            throw std::runtime_error("cannot resolve " + address);
        }
        const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
        ::freeaddrinfo(found);
        if (!connected || ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            throw std::runtime_error("connect " + address + " failed");
        }
        return ReaderEnd(fd);
    }

    ReaderEnd(ReaderEnd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ReaderEnd& operator=(ReaderEnd&&) = delete;
    ~ReaderEnd() { close(); }

    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void write(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                throw std::runtime_error("write to the line failed");
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // What one read() gives once something has arrived; empty at the deadline.
    std::string readOnce(std::chrono::milliseconds deadline = 5s) const {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(deadline.count())) <= 0) {
            return {};
        }
        char block[4096];
        const ssize_t n = ::read(fd_, block, sizeof block);
        return n > 0 ? std::string(block, static_cast<std::size_t>(n)) : std::string();
    }

    // Reads until `done(bytes so far)` holds or the deadline passes.
    template <typename Done>
    std::string readUntil(Done done, std::chrono::milliseconds deadline = 5s) const {
        const auto end = std::chrono::steady_clock::now() + deadline;
        std::string bytes;
        while (!done(bytes)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            bytes += readOnce(left);
        }
        return bytes;
    }

    std::string readAtLeast(std::size_t count) const {
        return readUntil([count](const std::string& bytes) { return bytes.size() >= count; });
    }

    std::string readUntilFound(std::string_view wanted) const {
        return readUntil(
            [wanted](const std::string& bytes) { return bytes.find(wanted) != std::string::npos; });
    }

    // Everything that arrives during `interval`: the interval under test, not a wait for
    // something to happen.
    std::string readDuring(std::chrono::milliseconds interval) const {
        return readUntil([](const std::string&) { return false; }, interval);
    }

  private:
    explicit ReaderEnd(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace tolvek::sim
