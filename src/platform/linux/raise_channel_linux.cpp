#include "platform/linux/raise_channel_linux.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/failure.h"
#include "platform/posix/poll_until_posix.h"

namespace tolvek {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRequest = "raise\n";
constexpr std::string_view kAnswer = "raised\n";
constexpr int kBacklog = 8;

struct AbstractAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// `name` in the abstract namespace: a leading NUL, then the name's bytes, unterminated.
// nullopt for a name longer than the address holds.
std::optional<AbstractAddress> abstractAddress(const std::string& name) {
    AbstractAddress result;
    result.address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof result.address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(result.address.sun_path + 1, name.data(), name.size());
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return result;
}

[[noreturn]] void fail(const char* call, const std::string& name, int error) {
    throw Failure("EOSError",
                  std::string(call) + " of the raise socket @" + name +
                      " failed: " + std::strerror(error) + " (" + std::to_string(error) + ")",
                  call);
}

// The user of the process at the other end, as the kernel recorded it at connect or listen.
bool peerIsThisUser(int socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::getuid();
}

// Waits until `socket` is ready for `events` or `end` has passed; false for the latter.
bool waitFor(int socket, short events, Clock::time_point end) {
    return pollUntil(socket, events, end) > 0;
}

bool sendWithin(int socket, std::string_view bytes, Clock::time_point end) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(socket, POLLOUT, end)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Connects to the server of `address`, trying again while nobody serves it, until `end`.
UniqueFd connectWithin(const AbstractAddress& address, Clock::time_point end) {
    while (true) {
        UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket.valid()) {
            return {};
        }
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.address),
                      address.length) == 0) {
            return socket;
        }
        // Refused: no socket holds the name, or it is not listening yet. Again: its backlog is
        // full.
        const int error = errno;
        if (error != ECONNREFUSED && error != EAGAIN && error != EINTR) {
            return {};
        }
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero()) {
            return {};
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetryAfter, left));
    }
}

}  // namespace

RaiseListener::RaiseListener(const std::string& name) {
    const std::optional<AbstractAddress> address = abstractAddress(name);
    if (!address) {
        fail("bind", name, ENAMETOOLONG);
    }
    listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener_.valid()) {
        fail("socket", name, errno);
    }
    if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address->address),
               address->length) != 0) {
        fail("bind", name, errno);
    }
    if (::listen(listener_.get(), kBacklog) != 0) {
        fail("listen", name, errno);
    }
    ready_ = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    if (!ready_.valid()) {
        fail("epoll_create1", name, errno);
    }
    epoll_event watched{};
    watched.events = EPOLLIN;
    watched.data.fd = listener_.get();
    if (::epoll_ctl(ready_.get(), EPOLL_CTL_ADD, listener_.get(), &watched) != 0) {
        fail("epoll_ctl", name, errno);
    }
}

void RaiseListener::serveReady(const std::function<void()>& raise) {
    std::array<epoll_event, kMostPending + 1> events{};
    const int count = ::epoll_wait(ready_.get(), events.data(), static_cast<int>(events.size()), 0);
    bool waiting = false;
    for (int i = 0; i < count; ++i) {
        const int socket = events[static_cast<std::size_t>(i)].data.fd;
        if (socket == listener_.get()) {
            waiting = true;
            continue;
        }
        const auto found =
            std::find_if(pending_.begin(), pending_.end(),
                         [socket](const Pending& p) { return p.socket.get() == socket; });
        if (found == pending_.end()) {
            continue;
        }
        const Progress progress = readMore(*found);
        if (progress != Progress::Waiting) {
            Pending done = std::move(*found);
            pending_.erase(found);
            settle(std::move(done), progress, raise);
        }
    }
    // Taken after the reads: a descriptor closed above may come back with a new connection.
    if (waiting) {
        takeWaiting(raise);
    }
    const Clock::time_point now = Clock::now();
    std::erase_if(pending_, [now](const Pending& p) { return now - p.since >= kRequestWait; });
}

RaiseListener::Progress RaiseListener::readMore(Pending& pending) {
    while (true) {
        std::array<char, 64> block{};
        const ssize_t got = ::recv(pending.socket.get(), block.data(), block.size(), 0);
        if (got > 0) {
            pending.request.append(block.data(), static_cast<std::size_t>(got));
            if (pending.request.find('\n') != std::string::npos) {
                return Progress::Whole;
            }
            if (pending.request.size() >= kRequest.size()) {
                return Progress::Ended;  // too long for a request
            }
        } else if (got == 0) {
            return Progress::Ended;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Progress::Waiting;
        } else if (errno != EINTR) {
            return Progress::Ended;
        }
    }
}

// A whole request is answered once `raise` has run; anything else closes unanswered.
void RaiseListener::settle(Pending pending, Progress progress, const std::function<void()>& raise) {
    if (progress == Progress::Waiting) {
        epoll_event watched{};
        watched.events = EPOLLIN;
        watched.data.fd = pending.socket.get();
        if (::epoll_ctl(ready_.get(), EPOLL_CTL_ADD, pending.socket.get(), &watched) != 0) {
            return;  // cannot be watched: closed unanswered
        }
        if (pending_.size() >= kMostPending) {
            pending_.erase(pending_.begin());
        }
        pending_.push_back(std::move(pending));
        return;
    }
    if (progress == Progress::Whole && pending.request == kRequest) {
        if (raise) {
            raise();
        }
        // The socket's buffer is empty: the short answer goes at once or not at all.
        [[maybe_unused]] const ssize_t sent =
            ::send(pending.socket.get(), kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
    }
}

// Takes every waiting connection; another user's is closed at once. A request that came with
// the connection is served now.
void RaiseListener::takeWaiting(const std::function<void()>& raise) {
    while (true) {
        UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // none left (EAGAIN), or none to take now: the next call tries again
        }
        if (!peerIsThisUser(socket.get())) {
            continue;
        }
        Pending pending{std::move(socket), {}, Clock::now()};
        const Progress progress = readMore(pending);
        settle(std::move(pending), progress, raise);
    }
}

bool askToRaise(const std::string& name, std::chrono::milliseconds within) {
    const Clock::time_point end = Clock::now() + within;
    const std::optional<AbstractAddress> address = abstractAddress(name);
    if (!address) {
        return false;
    }
    const UniqueFd socket = connectWithin(*address, end);
    if (!socket.valid() || !peerIsThisUser(socket.get()) ||
        !sendWithin(socket.get(), kRequest, end)) {
        return false;
    }
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < kAnswer.size()) {
        std::array<char, 16> block{};
        const ssize_t got = ::recv(socket.get(), block.data(), block.size(), 0);
        if (got > 0) {
            answer.append(block.data(), static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(socket.get(), POLLIN, end)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return answer == kAnswer;
}

}  // namespace tolvek
