#pragma once
// The port's bounded receive queue: bytes that arrived and no read has taken, oldest first.
// Bytes offered while it is full are dropped, as a driver's full input queue drops them.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tolvek {

class ReceiveQueue {
  public:
    explicit ReceiveQueue(std::size_t capacity) : storage_(capacity) {}

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return storage_.size(); }
    std::size_t freeSpace() const { return storage_.size() - size_; }

    // Appends what fits; returns how many bytes were kept.
    std::size_t append(std::span<const char> bytes);
    // Removes and returns the `count` oldest bytes (fewer when fewer are queued).
    std::string take(std::size_t count);
    void clear() { head_ = size_ = 0; }
    // Empties the queue and changes its capacity.
    void resize(std::size_t capacity);

  private:
    std::vector<char> storage_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tolvek
