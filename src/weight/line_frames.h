#pragma once
// Frames as a scale ends them: a frame is the bytes after one frame end up to the next. The
// frame end is CR or LF, whichever comes (today's frames: two line ends in a row, CR LF, make
// no empty frame), or a given byte sequence (a scale profile's: CR LF, ETX, ...). Bytes come
// in pieces as the port delivers them; a frame whose end has not come yet waits for it. The
// bytes before the first frame end ever seen are no frame: reading may have begun inside one,
// unless they came after requestSent() found no bytes waiting (a reply to a request begins a
// frame).
//
// feed:        takes the next received bytes; returns the newest frame they completed, if any
//              (the older ones they completed are passed over: only the newest weight counts)
// requestSent: a request has just been written to the scale
// A frame that grows past kMostFrameBytes without its end is dropped, so that a line with no
// frame ends at all cannot make memory grow.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

inline constexpr std::size_t kMostFrameBytes = 1024;

class LineFrames {
  public:
    // `frameEnd`: the bytes that end a frame; empty for CR or LF.
    explicit LineFrames(std::string frameEnd = {}) : frameEnd_(std::move(frameEnd)) {}

    std::optional<std::string> feed(std::string_view bytes);
    void requestSent();

  private:
    // Whether `partial_` now ends in the frame end (taking the end off it when it does).
    bool endComplete(char c);

    std::string frameEnd_;
    std::string partial_;
    bool inFrame_ = false;   // partial_ began right after a frame end (or a request)
    bool overlong_ = false;  // the current frame was dropped: wait for its end
};

}  // namespace tolvek
