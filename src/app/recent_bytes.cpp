/*
 * Keeps a sliding window of bytes: add cuts the front before appending, so the capacity is never
 * exceeded, and take empties it.
 */
#include "app/recent_bytes.h"

#include <algorithm>

namespace tolvek {

void RecentBytes::add(std::string_view bytes) {
    if (bytes.size() >= capacity_) {
        held_.assign(bytes.substr(bytes.size() - capacity_));
        return;
    }
    const std::size_t total = held_.size() + bytes.size();
    // Capacity 8, 6 held, 4 added: total 10, so 2 go.
    if (total > capacity_) {
        held_.erase(0, total - capacity_);
    }
    held_.append(bytes);
}

std::string RecentBytes::take(std::size_t count) {
    const std::size_t kept = std::min(count, held_.size());
    std::string newest = held_.substr(held_.size() - kept);
    held_.clear();
    return newest;
}

}  // namespace tolvek
