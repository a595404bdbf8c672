#include "weight/line_frames.h"

namespace tolvek {
namespace {

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

std::optional<std::string> LineFrames::feed(std::string_view bytes) {
    std::optional<std::string> newest;
    for (const char c : bytes) {
        if (isLineEnd(c)) {
            if (lineEndSeen_ && !overlong_ && !partial_.empty()) {
                newest = partial_;
            }
            partial_.clear();
            overlong_ = false;
            lineEndSeen_ = true;
        } else if (lineEndSeen_ && !overlong_) {
            if (partial_.size() == kMostFrameBytes) {
                partial_.clear();
                overlong_ = true;
            } else {
                partial_.push_back(c);
            }
        }
    }
    return newest;
}

}  // namespace tolvek
