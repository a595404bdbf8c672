#pragma once
// The sending end of the simulated line: a new pseudo-terminal, or a device that is given.
//
// A pseudo-terminal is made raw and its slave side is left closed: the master keeps it
// alive, and a reader may open and close the slave as often as it likes. Reading the master
// gives what the reader wrote and tells whether anyone holds the slave (EIO when nobody
// does); while nobody does, frames are dropped and what is still queued for the slave is
// discarded, as on a real line with no listener. A given device always counts as heard;
// after a hang-up it is looked at again rather than watched. Sending never blocks: bytes
// that do not fit are dropped.
// Every failure throws std::system_error naming the call that failed.

#include <string>
#include <string_view>

#include "platform/posix/unique_fd_posix.h"
#include "scale-sim/line_pace.h"
#include "scale-sim/scale_link.h"

namespace tolvek::sim {

class ScaleLine final : public ScaleLink {
  public:
    static ScaleLine openPseudoTerminal();
    static ScaleLine openDevice(const std::string& path, const LineFormat& line);

    // The path the reading program should open.
    const std::string& path() const { return path_; }

    std::string address() const override { return path_; }
    LinkInput take() override;
    int watchedFd() const override { return watchable_ ? fd_.get() : -1; }
    void send(std::string_view bytes) override;
    void discardUnread() override;

  private:
    ScaleLine(UniqueFd fd, std::string path, bool isPseudoTerminal)
        : fd_(std::move(fd)), path_(std::move(path)), isPseudoTerminal_(isPseudoTerminal) {}

    UniqueFd fd_;
    std::string path_;
    bool isPseudoTerminal_;
    bool watchable_ = false;  // the last look found the other end open
};

// A symbolic link to the device for as long as it lives. An older symbolic link at that
// path is replaced; any other file there is refused. On destruction the link is removed,
// unless someone has meanwhile pointed it elsewhere.
class DeviceLink {
  public:
    DeviceLink() = default;
    DeviceLink(std::string linkPath, std::string target);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

  private:
    std::string linkPath_;
    std::string target_;
};

}  // namespace tolvek::sim
