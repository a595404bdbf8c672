#pragma once
// What the program writes to the scale: its request, and tare and zero. Writes never wait:
// what the device does not take at once is kept and sent first at the next write, and
// nothing more is added while it waits. A request is not queued twice: while bytes of an
// earlier write are still unsent (kept here, or held by the system), the next request is
// skipped rather than queued behind it. Commands are kept (at most one of each waiting).
//
// ask:      writes the request, unless earlier bytes are still on their way; returns whether
//           the request was handed over (in part or whole)
// command:  writes a command's bytes after what is waiting
// What waits for a line that has since been closed is dropped: a reopened line starts clean.
// Failures (CE_WriteFailed, EComPortDeviceGone, CEPortNotOpen) leave the calls; a device
// found gone closes the port first.

#include <cstdint>
#include <string>
#include <string_view>

#include "scale/com_port.h"

namespace tolvek {

class ScaleWriter {
  public:
    bool ask(TComPort& port, std::string_view request);
    void command(TComPort& port, std::string_view bytes);

  private:
    void forgetClosedLine(const TComPort& port);
    void flush(TComPort& port);

    std::string waiting_;
    std::uint64_t opening_ = 0;  // the port's opening that waiting_ was written for
};

}  // namespace tolvek
