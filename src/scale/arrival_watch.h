#pragma once
// How the window layer learns that the scale port has bytes to read: the port tells it when
// a device opens (the handle the system signals on an arrival) and before it closes, so that
// the window layer waits on exactly the open device's handle and on nothing else.
//
// After each arrival is handled the watch rests for kArrivalRest. At the rest's end it looks
// whether the handle is signalled: if so it handles the arrival at once and rests again; if
// not it rests again, and only after kQuietRestsBeforeWaiting rests in a row with nothing
// come does it wait on the handle. A line streaming without pause then wakes the program at
// most about 1 s / kArrivalRest times a second, whatever its rate, each wake-up reading all
// that came meanwhile; a scale sending a frame a little less often than the rest costs one
// wake-up a frame, not two (the rest's end and the frame). A frame after a quiet spell is
// handled at once.

#include <chrono>
#include <cstdint>

namespace tolvek {

inline constexpr std::chrono::milliseconds kArrivalRest{20};
inline constexpr int kQuietRestsBeforeWaiting = 2;

// What a watch does when a rest ends.
enum class AfterRest {
    Handle,     // the handle is signalled: handle the arrival now
    RestAgain,  // nothing came: rest once more
    Wait,       // nothing came for kQuietRestsBeforeWaiting rests in a row: wait on the handle
};

// Counts the rests in a row that ended with nothing come, and says what each rest's end leads to.
class QuietRests {
  public:
    AfterRest restEnded(bool signalled) {
        if (signalled) {
            quiet_ = 0;
            return AfterRest::Handle;
        }
        if (++quiet_ < kQuietRestsBeforeWaiting) {
            return AfterRest::RestAgain;
        }
        quiet_ = 0;
        return AfterRest::Wait;
    }
    // The watch waits on the handle again (or stops watching): the count starts anew.
    void reset() { quiet_ = 0; }

  private:
    int quiet_ = 0;
};

class ArrivalWatch {
  public:
    virtual ~ArrivalWatch() = default;
    // A device has opened; `handle` is its SerialDevice::arrivalHandle().
    virtual void watch(std::intptr_t handle) = 0;
    // The watched device is about to close: stop waiting on its handle. Also called from
    // within the arrival's own handling (a read that found the device gone).
    virtual void unwatch() = 0;
};

}  // namespace tolvek
