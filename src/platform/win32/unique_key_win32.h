#pragma once
// Owns an open registry key and closes it once. Both ways a Windows call reports that it opened
// no key (null, and INVALID_HANDLE_VALUE from SetupDiOpenDevRegKey) count as none.

#include <utility>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

class UniqueKey {
  public:
    UniqueKey() = default;
    explicit UniqueKey(HKEY key) : key_(key) {}
    ~UniqueKey() { reset(); }
    UniqueKey(UniqueKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    UniqueKey& operator=(UniqueKey&& other) noexcept {
        if (this != &other) {
            reset();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }
    UniqueKey(const UniqueKey&) = delete;
    UniqueKey& operator=(const UniqueKey&) = delete;

    HKEY get() const { return key_; }
    bool valid() const {
        return key_ != nullptr && key_ != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    void reset() {
        if (valid()) {
            ::RegCloseKey(key_);  // nothing to do about a failing close of a key we give up
        }
        key_ = nullptr;
    }

  private:
    HKEY key_ = nullptr;
};

}  // namespace tolvek
