#pragma once
// The newest bytes received, at most `capacity` of them: what the label shows in live mode,
// where the port is read as bytes arrive and a tick shows the last of them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvek {

class RecentBytes {
  public:
    explicit RecentBytes(std::size_t capacity) : capacity_(capacity) {}

    // Adds bytes after those held, dropping the oldest beyond the capacity.
    void add(std::string_view bytes);
    // The newest `count` bytes held (all of them when fewer), and forgets all.
    std::string take(std::size_t count);

  private:
    std::size_t capacity_;
    std::string held_;
};

}  // namespace tolvek
