/*
 * Gathers bytes in partial_, which outlives each feed call, so a frame or its end may be split
 * between pieces.
 */
#include "weight/line_frames.h"

namespace tolvek {

bool LineFrames::endComplete(char c) {
    if (frameEnd_.empty()) {
        return c == '\r' || c == '\n';
    }
    // The byte is stored before the test, so feed must not store it again; with CR or LF ends,
    // feed does the storing.
    partial_.push_back(c);
    if (!std::string_view(partial_).ends_with(frameEnd_)) {
        return false;
    }
    partial_.resize(partial_.size() - frameEnd_.size());
    return true;
}

std::optional<std::string> LineFrames::feed(std::string_view bytes) {
    std::optional<std::string> newest;
    for (const char c : bytes) {
        if (endComplete(c)) {
            if (inFrame_ && !overlong_ && !partial_.empty()) {
                newest = partial_;
            }
            partial_.clear();
            overlong_ = false;
            inFrame_ = true;
            continue;
        }
        if (frameEnd_.empty()) {
            partial_.push_back(c);
        }
        // The allowance for the end lets a frame of exactly 1024 bytes still complete; overlong_
        // then discards the remainder up to the next end.
        if (partial_.size() > kMostFrameBytes + frameEnd_.size()) {
            // Keeps only what could still be the start of the frame end.
            partial_.erase(0, partial_.size() - frameEnd_.size());
            overlong_ = true;
        }
    }
    return newest;
}

void LineFrames::requestSent() {
    if (partial_.empty()) {
        inFrame_ = true;
    }
}

}  // namespace tolvek
