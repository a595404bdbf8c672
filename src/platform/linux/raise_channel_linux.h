#pragma once
// How a later start reaches the copy that runs for its folder on Linux (see app/one_copy.h for
// why only one runs): a stream socket in Linux's abstract namespace, named per user and folder
// (localServerName, platform/posix/folder_claim_posix.h). An abstract name is no file: the
// kernel frees it when its socket closes, so a killed copy leaves nothing to remove. It has no
// permissions either, so both ends check the other's user (SO_PEERCRED): the server answers its
// own user only, the client talks to a server of its own user only. Another user can neither
// raise the window nor take the name silently: a name taken first makes bind fail, and the
// copy says so.
//
// The exchange: the client sends "raise\n"; the server runs `raise`, then answers "raised\n"
// and closes. A connection that sends anything else is closed unanswered.
//
// RaiseListener:  serves `name` for as long as it lives. A Failure naming the call (socket,
//                 bind, listen, epoll_create1, epoll_ctl) and the system's text when it cannot;
//                 bind fails with EADDRINUSE while another socket holds the name.
//   watchFd       one descriptor for an event loop to watch (an epoll set): readable whenever
//                 serveReady has something to do, a connection waiting or bytes (or an end)
//                 from one taken before.
//   serveReady    does what is ready and never waits: takes the waiting connections, closes
//                 another user's at once, reads requests, and for each whole one runs `raise`
//                 and answers. A connection that has sent no whole request after kRequestWait
//                 (closed by the first call after it) or the oldest beyond kMostPending is
//                 closed unanswered: a client that stalls holds up nobody.
// askToRaise:     asks the copy serving `name` to come to the front and waits for its answer,
//                 `within` at most; true once it has answered. While nobody serves the name it
//                 tries again every kRetryAfter (a copy that has just claimed its folder is
//                 still starting); a server of another user ends the attempt at once.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/unique_fd_posix.h"

namespace tolvek {

inline constexpr std::chrono::milliseconds kAskToRaiseWithin{3000};
inline constexpr std::chrono::milliseconds kRetryAfter{50};
inline constexpr std::chrono::milliseconds kRequestWait{3000};
inline constexpr std::size_t kMostPending = 8;

class RaiseListener {
  public:
    explicit RaiseListener(const std::string& name);

    int watchFd() const { return ready_.get(); }
    void serveReady(const std::function<void()>& raise);

  private:
    struct Pending {
        UniqueFd socket;
        std::string request;
        std::chrono::steady_clock::time_point since;
    };
    enum class Progress { Waiting, Whole, Ended };

    static Progress readMore(Pending& pending);
    void settle(Pending pending, Progress progress, const std::function<void()>& raise);
    void takeWaiting(const std::function<void()>& raise);

    UniqueFd listener_;
    UniqueFd ready_;  // the epoll set of the listener and the pending connections
    std::vector<Pending> pending_;
};

bool askToRaise(const std::string& name, std::chrono::milliseconds within = kAskToRaiseWithin);

}  // namespace tolvek
