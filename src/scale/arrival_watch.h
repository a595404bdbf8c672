#pragma once
// How the window layer learns that the scale port has bytes to read: the port tells it when
// a device opens (the handle the system signals on an arrival) and before it closes, so that
// the window layer waits on exactly the open device's handle and on nothing else.

//
// After each arrival is handled the watch rests for kArrivalRest before it waits on the
// handle again: a line streaming without pause then wakes the program at most about
// 1 s / kArrivalRest times a second, whatever its rate, and each wake-up reads all that came
// meanwhile. A frame after a quiet spell is still handled at once.

#include <chrono>
#include <cstdint>

namespace tolvek {

inline constexpr std::chrono::milliseconds kArrivalRest{20};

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
