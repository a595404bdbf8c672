#include "platform/posix/tcp_device_posix.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/posix/poll_until_posix.h"
#include "platform/posix/unique_fd_posix.h"
#include "scale/network_address.h"

namespace tolvek {

namespace {

using Clock = std::chrono::steady_clock;

// How long open may wait for the connection, over all the host's addresses together.
constexpr std::chrono::milliseconds connectWait{1000};

// The errors after which the connection cannot carry another byte.
bool connectionDropped(int error) {
    switch (error) {
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ENOTCONN:
        case ESHUTDOWN:
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case ENETDOWN:
        case ENETRESET:
            return true;
        default:
            return false;
    }
}

bool wouldWait(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

[[noreturn]] void raise(TComExceptions kind, int error, const char* call) {
    if (connectionDropped(error)) {
        throw EComPortDeviceGone(kind, error, call);
    }
    throw EComPort(kind, error, call);
}

[[noreturn]] void failOpen(int error, const char* call) {
    throw EComPort(CE_OpenFailed, error, call);
}

// getaddrinfo's own result codes as errno values; `savedErrno` is errno right after it.
int resolveError(int code, int savedErrno) {
    switch (code) {
        case EAI_NONAME:
        case EAI_NODATA:
        case EAI_FAIL:
            return ENOENT;
        case EAI_AGAIN:
            return EAGAIN;
        case EAI_MEMORY:
            return ENOMEM;
        case EAI_SYSTEM:
            return savedErrno;
        default:
            return EINVAL;
    }
}

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) {
            ::freeaddrinfo(first);
        }
    }
};

void setOption(int fd, int level, int option) {
    const int on = 1;
    if (::setsockopt(fd, level, option, &on, sizeof(on)) != 0) {
        failOpen(errno, "setsockopt");
    }
}

// A connected socket for `address`, or the errno and call that refused it. Waits no later
// than `deadline`.
struct Attempt {
    UniqueFd fd;
    int error = 0;
    const char* call = nullptr;
};

Attempt connectTo(const addrinfo& address, Clock::time_point deadline) {
    Attempt attempt;
    attempt.fd =
        UniqueFd(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol));
    if (!attempt.fd.valid()) {
        attempt.error = errno;
        attempt.call = "socket";
        return attempt;
    }
    if (::connect(attempt.fd.get(), address.ai_addr, address.ai_addrlen) == 0) {
        return attempt;
    }
    if (errno != EINPROGRESS) {
        attempt.error = errno;
        attempt.call = "connect";
        return attempt;
    }
    const int ready = pollUntil(attempt.fd.get(), POLLOUT, deadline);
    if (ready == 0) {
        attempt.error = ETIMEDOUT;
        attempt.call = "connect";
        return attempt;
    }
    if (ready < 0) {
        attempt.error = errno;
        attempt.call = "poll";
        return attempt;
    }
    int outcome = 0;
    socklen_t size = sizeof(outcome);
    if (::getsockopt(attempt.fd.get(), SOL_SOCKET, SO_ERROR, &outcome, &size) != 0) {
        attempt.error = errno;
        attempt.call = "getsockopt";
    } else if (outcome != 0) {
        attempt.error = outcome;
        attempt.call = "connect";
    }
    return attempt;
}

class PosixTcpDevice final : public SerialDevice {
  public:
    explicit PosixTcpDevice(UniqueFd socket) : socket_(std::move(socket)) {}

    void setQueueSizes(std::int32_t inputSize, std::int32_t outputSize) override {
        if (inputSize <= 0 || outputSize <= 0) {
            // No system call sizes the queues here: the failure names the refused request.
            throw EComPort(CE_SetupComFailed, EINVAL, "setQueueSizes");
        }
    }
    void applyLine(const LineSettings&) override {}
    void applyTimeouts(const CommTimeouts&) override {}
    void readModemStatus() override {}

    std::size_t readAvailable(std::span<char> into) override {
        if (into.empty()) {
            return 0;  // a recv of nothing would read as the peer's end
        }
        const ssize_t count = ::recv(socket_.get(), into.data(), into.size(), MSG_DONTWAIT);
        if (count > 0) {
            return static_cast<std::size_t>(count);
        }
        if (count == 0) {
            throw EComPortDeviceGone(CE_ReadFailed, ECONNRESET, "recv");
        }
        const int error = errno;
        if (wouldWait(error)) {
            return 0;
        }
        raise(CE_ReadFailed, error, "recv");
    }

    void discardInput() override { dropArrived(CE_ReadFailed); }
    void purge() override { dropArrived(CE_PurgeFailed); }

    std::size_t writeAvailable(std::span<const char> bytes) override {
        if (bytes.empty()) {
            return 0;
        }
        const ssize_t count =
            ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        const int error = errno;
        if (wouldWait(error)) {
            return 0;  // the send buffer is full: the rest waits for a later write
        }
        raise(CE_WriteFailed, error, "send");
    }

    std::size_t unsentBytes() const override {
        int queued = 0;
        if (::ioctl(socket_.get(), TIOCOUTQ, &queued) != 0 || queued < 0) {
            return 0;
        }
        return static_cast<std::size_t>(queued);
    }

    // The socket turns readable when bytes arrive or the peer closes; no request is needed.
    std::intptr_t arrivalHandle() const override { return socket_.get(); }

  private:
    // Receives and drops what had arrived when called, no more, so that a peer that keeps
    // sending cannot hold the caller. A peer's end is left for the next read to find.
    void dropArrived(TComExceptions kind) {
        int waiting = 0;
        if (::ioctl(socket_.get(), FIONREAD, &waiting) != 0) {
            raise(kind, errno, "FIONREAD");
        }
        std::array<char, 4096> sink{};
        auto left = static_cast<std::size_t>(std::max(waiting, 0));
        while (left > 0) {
            const ssize_t count =
                ::recv(socket_.get(), sink.data(), std::min(left, sink.size()), MSG_DONTWAIT);
            if (count == 0) {
                return;
            }
            if (count < 0) {
                if (wouldWait(errno)) {
                    return;
                }
                raise(kind, errno, "recv");
            }
            left -= std::min(left, static_cast<std::size_t>(count));
        }
    }

    UniqueFd socket_;
};

}  // namespace

std::unique_ptr<SerialDevice> openTcpDevice(std::string_view device) {
    const auto address = parseNetworkAddress(device);
    if (!address) {
        // No device to open: refused as the open of an absent device is, though none ran.
        throw EComPort(CE_OpenFailed, ENOENT);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList found;
    const int resolved = ::getaddrinfo(address->host.c_str(), std::to_string(address->port).c_str(),
                                       &hints, &found.first);
    if (resolved != 0) {
        failOpen(resolveError(resolved, errno), "getaddrinfo");
    }
    const Clock::time_point deadline = Clock::now() + connectWait;
    Attempt attempt{UniqueFd(), ENOENT, "getaddrinfo"};  // stands when no address came
    for (const addrinfo* each = found.first; each != nullptr; each = each->ai_next) {
        attempt = connectTo(*each, deadline);
        if (attempt.call == nullptr) {
            setOption(attempt.fd.get(), IPPROTO_TCP, TCP_NODELAY);
            setOption(attempt.fd.get(), SOL_SOCKET, SO_KEEPALIVE);
            return std::make_unique<PosixTcpDevice>(std::move(attempt.fd));
        }
    }
    failOpen(attempt.error, attempt.call);  // the last address's refusal
}

}  // namespace tolvek
