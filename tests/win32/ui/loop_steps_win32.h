#pragma once
// Acting inside whichever message loop runs (the program's, a box's), as a user would while
// a box waits: a thread timer runs a step every few milliseconds until the step says it is
// done; past the deadline the test fails and `onDeadline` ends what is running. One at a
// time per thread.
//
// Plus small look-ups on the boxes: a control's text, a window's title, the visible
// top-level window of this thread with a given title, which of two windows stands above.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "platform/win32/windows_api_win32.h"

namespace tolvek::test {

class LoopSteps {
  public:
    LoopSteps(std::function<bool()> step, std::function<void()> onDeadline,
              std::chrono::milliseconds deadline = std::chrono::seconds(20))
        : step_(std::move(step)),
          onDeadline_(std::move(onDeadline)),
          end_(std::chrono::steady_clock::now() + deadline) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 5, onTimer);
    }
    ~LoopSteps() {
        stop();
        current_ = nullptr;
    }
    LoopSteps(const LoopSteps&) = delete;
    LoopSteps& operator=(const LoopSteps&) = delete;

    bool done() const { return timer_ == 0; }

  private:
    void stop() {
        if (timer_ != 0) {
            ::KillTimer(nullptr, timer_);
            timer_ = 0;
        }
    }
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        LoopSteps* const self = current_;
        if (self == nullptr || self->timer_ == 0 || self->running_) {
            return;
        }
        self->running_ = true;  // a step that waits in a loop of its own is not entered again
        if (self->step_()) {
            self->stop();
        } else if (std::chrono::steady_clock::now() > self->end_) {
            self->stop();
            ADD_FAILURE() << "deadline passed";
            self->onDeadline_();
        }
        self->running_ = false;
    }

    static inline thread_local LoopSteps* current_ = nullptr;
    std::function<bool()> step_;
    std::function<void()> onDeadline_;
    std::chrono::steady_clock::time_point end_;
    UINT_PTR timer_ = 0;
    bool running_ = false;
};

inline std::string windowText(HWND window) {
    char text[4096];
    const int length = ::GetWindowTextA(window, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

inline std::string controlText(HWND dialog, int id) {
    return windowText(::GetDlgItem(dialog, id));
}

// The visible top-level window of this thread titled `title`, or null.
inline HWND threadWindowTitled(const std::string& title) {
    std::pair<const std::string*, HWND> search{&title, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            auto& [wanted, result] = *reinterpret_cast<std::pair<const std::string*, HWND>*>(found);
            if (::IsWindowVisible(window) && windowText(window) == *wanted) {
                result = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// True when `upper` stands above `lower` in the order of the windows on the screen.
inline bool isAbove(HWND upper, HWND lower) {
    for (HWND below = ::GetWindow(upper, GW_HWNDNEXT); below != nullptr;
         below = ::GetWindow(below, GW_HWNDNEXT)) {
        if (below == lower) {
            return true;
        }
    }
    return false;
}

// The first child of `window` whose style has all of `styleBits` (with `mask` applied).
inline HWND childWithStyle(HWND window, LONG_PTR mask, LONG_PTR styleBits) {
    struct Search {
        LONG_PTR mask;
        LONG_PTR bits;
        HWND found;
    } search{mask, styleBits, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            if ((::GetWindowLongPtrA(child, GWL_STYLE) & s.mask) == s.bits) {
                s.found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace tolvek::test
