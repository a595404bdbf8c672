#pragma once
// The line the simulated scale talks on, as the send loop sees it: a pseudo-terminal or a
// device (ScaleLine), or a TCP socket (TcpLine). Nothing here ever waits.

#include <string>
#include <string_view>

namespace tolvek::sim {

// What has arrived since the last look, and whether anyone holds the other end now.
struct LinkInput {
    std::string bytes;
    bool listening = false;
};

class ScaleLink {
  public:
    virtual ~ScaleLink() = default;

    // What the reading program should open: a device path, or tcp://HOST:PORT.
    virtual std::string address() const = 0;
    // Reads what has arrived (taking in a client that waits, on TCP).
    virtual LinkInput take() = 0;
    // A descriptor that becomes readable when take() has something new; -1 when there is
    // none to watch now (nobody holds the pseudo-terminal): look again after a short while.
    virtual int watchedFd() const = 0;
    // Writes as much of `bytes` as fits now; the rest is lost, as on a line nobody reads.
    virtual void send(std::string_view bytes) = 0;
    // Throws away what was sent but not yet read (when the reader has gone).
    virtual void discardUnread() = 0;
};

}  // namespace tolvek::sim
