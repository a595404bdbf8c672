#pragma once
// The simulated scale on TCP instead of a serial line, as a serial-to-network adapter
// offers one: it listens on HOST:PORT and serves one client at a time; a client that
// connects meanwhile waits until the one before has left. A client that leaves is no error.
// Every failure throws std::system_error (or std::runtime_error for a name that does not
// resolve) naming the call that failed.

#include <string>
#include <string_view>

#include "platform/posix/unique_fd_posix.h"
#include "scale-sim/scale_link.h"

namespace tolvek::sim {

class TcpLine final : public ScaleLink {
  public:
    // Port 0 takes any free port; address() shows the one taken.
    static TcpLine listen(const std::string& host, unsigned port);

    // tcp://HOST:PORT, an IPv6 host in brackets.
    std::string address() const override;
    LinkInput take() override;
    int watchedFd() const override { return client_.valid() ? client_.get() : listener_.get(); }
    void send(std::string_view bytes) override;
    void discardUnread() override {}

  private:
    TcpLine(UniqueFd listener, std::string host, unsigned port)
        : listener_(std::move(listener)), host_(std::move(host)), port_(port) {}

    UniqueFd listener_;
    UniqueFd client_;
    std::string host_;
    unsigned port_;
};

}  // namespace tolvek::sim
