#pragma once
// The sending end of the simulated line: a new pseudo-terminal, or a device that is given.
//
// A pseudo-terminal is made raw and its slave side is left closed: the master keeps it
// alive, and a reader may open and close the slave as often as it likes. Reading the master
// tells whether anyone holds the slave (EIO when nobody does); while nobody does, frames are
// dropped and what is still queued for the slave is discarded, as on a real line with no
// listener. Sending never blocks: bytes that do not fit are dropped.
// Every failure throws std::system_error naming the call that failed.

#include <string>
#include <string_view>

#include "platform/posix/unique_fd_posix.h"
#include "scale-sim/line_pace.h"

namespace tolvek::sim {

class ScaleLine {
  public:
    static ScaleLine openPseudoTerminal();
    static ScaleLine openDevice(const std::string& path, const LineFormat& line);

    // The path the reading program should open.
    const std::string& path() const { return path_; }

    // Whether anyone can hear the line now; a given device always counts as heard.
    bool hasListener() const;
    // Throws away what was sent but not yet read (used while nobody listens).
    void discardUnread() const;
    // Writes as much of `bytes` as fits without waiting; the rest is dropped.
    void send(std::string_view bytes) const;

  private:
    ScaleLine(UniqueFd fd, std::string path, bool isPseudoTerminal)
        : fd_(std::move(fd)), path_(std::move(path)), isPseudoTerminal_(isPseudoTerminal) {}

    UniqueFd fd_;
    std::string path_;
    bool isPseudoTerminal_;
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
