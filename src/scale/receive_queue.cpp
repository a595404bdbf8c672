#include "scale/receive_queue.h"

#include <algorithm>

namespace tolvek {

std::size_t ReceiveQueue::append(std::span<const char> bytes) {
    const std::size_t kept = std::min(bytes.size(), freeSpace());
    for (std::size_t i = 0; i < kept; ++i) {
        storage_[(head_ + size_ + i) % storage_.size()] = bytes[i];
    }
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
