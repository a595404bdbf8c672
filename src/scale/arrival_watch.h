#pragma once
// How the window layer learns that the scale port has bytes to read: the port tells it when
// a device opens (the handle the system signals on an arrival) and before it closes, so that
// the window layer waits on exactly the open device's handle and on nothing else.

#include <cstdint>

namespace tolvek {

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
