#pragma once
// Frames as a scale ends them: a frame is the bytes after one CR or LF up to the next CR or
// LF. Bytes come in pieces as the port delivers them; a frame whose line end has not come yet
// waits for it. The bytes before the first line end ever seen are no frame: reading may have
// begun inside one. Two line ends in a row (CR LF) make no empty frame.
//
// feed: takes the next received bytes; returns the newest frame they completed, if any (the
//       older ones they completed are passed over: only the newest weight counts).
// A line that grows past kMostFrameBytes without a line end is dropped, so that a line with
// no line ends at all cannot make memory grow.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

inline constexpr std::size_t kMostFrameBytes = 1024;

class LineFrames {
  public:
    std::optional<std::string> feed(std::string_view bytes);

  private:
    std::string partial_;
    bool lineEndSeen_ = false;
    bool overlong_ = false;  // the current line was dropped: wait for its line end
};

}  // namespace tolvek
