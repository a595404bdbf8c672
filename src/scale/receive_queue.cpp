/*
 * Holds the queued bytes in a ring over fixed storage, where head_ is the oldest byte and size_
 * the count, so adding and taking copy up to two runs.
 */
#include "scale/receive_queue.h"

#include <algorithm>

namespace tolvek {

std::size_t ReceiveQueue::append(std::span<const char> bytes) {
    const std::size_t kept = std::min(bytes.size(), freeSpace());
    // Also covers a capacity of zero, which the modulo below could not divide by.
    if (kept == 0) {
        return 0;
    }
    // The free space runs from the tail to the end of the storage, then on from its start.
    const std::size_t tail = (head_ + size_) % storage_.size();
    // With capacity 8, head_ 6 and size_ 1, three bytes go to index 7, then 0 and 1.
    const std::size_t firstRun = std::min(kept, storage_.size() - tail);
    std::copy_n(bytes.data(), firstRun, storage_.data() + tail);
    std::copy_n(bytes.data() + firstRun, kept - firstRun, storage_.data());
    size_ += kept;
    return kept;
}

std::string ReceiveQueue::take(std::size_t count) {
    const std::size_t taken = std::min(count, size_);
    std::string out;
    out.reserve(taken);
    const std::size_t firstRun = std::min(taken, storage_.size() - head_);
    out.append(storage_.data() + head_, firstRun);
    out.append(storage_.data(), taken - firstRun);
    head_ = taken == size_ ? 0 : (head_ + taken) % storage_.size();
    size_ -= taken;
    return out;
}

void ReceiveQueue::resize(std::size_t capacity) {
    storage_.assign(capacity, '\0');
    clear();
}

}  // namespace tolvek
