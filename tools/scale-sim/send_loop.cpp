#include "scale-sim/send_loop.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <system_error>
#include <vector>

#include "platform/posix/unique_fd_posix.h"
#include "scale-sim/line_pace.h"

namespace tolvek::sim {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kNever = INT64_MAX;
// How soon to look again at a line that cannot be watched (nobody holds the pseudo-terminal).
constexpr std::int64_t kLookAgainNs = 20'000'000;

[[noreturn]] void throwErrno(int error, const char* call) {
    throw std::system_error(error, std::generic_category(), call);
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

std::int64_t nowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno, "write(--received)");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// What waits to go out, in order, each piece at its time. A whole reply or frame is logged
// when its last piece has gone.
class Outgoing {
  public:
    explicit Outgoing(std::optional<double> splitGapMs)
        : gapNs_(splitGapMs ? std::llround(*splitGapMs * 1e6) : std::optional<std::int64_t>()) {}

    void add(const std::string& bytes, std::int64_t now) {
        if (bytes.empty()) {
            return;
        }
        const std::int64_t first = pieces_.empty() ? now : std::max(now, pieces_.back().dueNs);
        if (gapNs_ && bytes.size() > 1) {
            const std::size_t half = bytes.size() / 2;
            pieces_.push_back({bytes.substr(0, half), first, {}});
            pieces_.push_back({bytes.substr(half), first + *gapNs_, bytes});
        } else {
            pieces_.push_back({bytes, first, bytes});
        }
    }

    // Sends the pieces that are due; returns when the next one is due.
    std::int64_t sendDue(ScaleLink& link, std::int64_t now, std::ostream* sendLog) {
        while (!pieces_.empty() && pieces_.front().dueNs <= now) {
            link.send(pieces_.front().bytes);
            if (sendLog != nullptr && !pieces_.front().whole.empty()) {
                std::string shown = pieces_.front().whole;
                std::erase_if(shown, [](char c) { return c == '\r' || c == '\n'; });
                *sendLog << nowNs() << ' ' << shown << '\n';
            }
            pieces_.pop_front();
        }
        return pieces_.empty() ? kNever : pieces_.front().dueNs;
    }

    void clear() { pieces_.clear(); }

  private:
    struct Piece {
        std::string bytes;
        std::int64_t dueNs;
        std::string whole;  // the whole reply, on its last piece
    };
    std::optional<std::int64_t> gapNs_;
    std::deque<Piece> pieces_;
};

// The streaming scale's frame deadlines, counted from the start so that pacing never drifts.
class FrameClock {
  public:
    FrameClock(const SendPace& pace, std::int64_t start) : pace_(pace), start_(start) {}

    std::int64_t nextDueNs() const {
        return start_ + (pace_.framesPerSecond
                             ? rateDeadlineNs(index_, *pace_.framesPerSecond)
                             : lineDeadlineNs(bytesCarried_, pace_.bytesPerSecond));
    }
    std::size_t index() const { return static_cast<std::size_t>(index_); }
    double secondsAtDue() const { return static_cast<double>(nextDueNs() - start_) / 1e9; }

    void carried(std::size_t bytes) {
        ++index_;
        // An empty frame still takes a byte's time, so the loop never spins.
        bytesCarried_ += std::max<std::size_t>(bytes, 1);
    }

  private:
    SendPace pace_;
    std::int64_t start_;
    std::uint64_t index_ = 0;
    std::uint64_t bytesCarried_ = 0;
};

UniqueFd stopSignalFd() {
    const sigset_t set = stopSignals();
    UniqueFd fd(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!fd.valid()) {
        throwErrno(errno, "signalfd");
    }
    return fd;
}

// Sleeps until `deadlineNs`, a stop signal or input on `watched` (-1: none). False on a stop.
bool waitForEvent(int stopFd, int watched, std::int64_t deadlineNs) {
    std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
    if (watched >= 0) {
        fds.push_back({watched, POLLIN, 0});
    }
    timespec timeout{};
    if (deadlineNs != kNever) {
        const std::int64_t remaining = std::max<std::int64_t>(deadlineNs - nowNs(), 0);
        timeout = {static_cast<time_t>(remaining / kNsPerSecond),
                   static_cast<long>(remaining % kNsPerSecond)};
    }
    if (::ppoll(fds.data(), fds.size(), deadlineNs == kNever ? nullptr : &timeout, nullptr) < 0 &&
        errno != EINTR) {
        throwErrno(errno, "ppoll");
    }
    return (fds[0].revents & POLLIN) == 0;
}

}  // namespace

void blockStopSignals() {
    const sigset_t set = stopSignals();
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    }
}

void runScale(ScaleLink& link, SimulatedScale& scale, const RunSettings& settings) {
    const UniqueFd stops = stopSignalFd();
    const std::int64_t start = nowNs();
    const std::int64_t end = settings.pace.durationSeconds
                                 ? start + std::llround(*settings.pace.durationSeconds * 1e9)
                                 : kNever;
    FrameClock frames(settings.pace, start);
    bool streaming = scale.streams() && !settings.silent;
    Outgoing outgoing(settings.splitGapMs);
    bool heard = false;
    bool first = true;
    while (true) {
        const std::int64_t now = nowNs();
        const LinkInput input = link.take();
        if (!input.bytes.empty()) {
            if (settings.receivedFd >= 0) {
                writeAll(settings.receivedFd, input.bytes);
            }
            const double seconds = static_cast<double>(now - start) / 1e9;
            for (const std::string& reply : scale.hear(input.bytes, seconds)) {
                // A reader that asked and left at once gets no reply: the next must not.
                if (!settings.silent && input.listening) {
                    outgoing.add(reply, now);
                }
            }
        }
        if (!input.listening && (heard || first)) {
            // The last reader has gone: what it left unread must not greet the next one.
            link.discardUnread();
            outgoing.clear();
        }
        heard = input.listening;
        first = false;

        // A frame due at or after the end is never sent; the duration still runs out in full.
        if (streaming && frames.nextDueNs() >= end) {
            streaming = false;
        }
        if (streaming && frames.nextDueNs() <= now) {
            const std::string bytes = scale.frame(frames.index(), frames.secondsAtDue());
            if (heard) {
                outgoing.add(bytes, now);
            }
            frames.carried(bytes.size());
        }
        std::int64_t wake = std::min(end, outgoing.sendDue(link, now, settings.sendLog));
        if (now >= end) {
            return;
        }
        if (streaming) {
            wake = std::min(wake, frames.nextDueNs());
        }
        const int watched = link.watchedFd();
        if (watched < 0) {
            wake = std::min(wake, now + kLookAgainNs);
        }
        if (!waitForEvent(stops.get(), watched, wake)) {
            return;
        }
    }
}

}  // namespace tolvek::sim
