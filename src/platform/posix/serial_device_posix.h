#pragma once
// The POSIX serial backend.
//
// open: the mapped path is opened read-write, non-blocking, without becoming the controlling
//   terminal, close-on-exec, then locked (flock LOCK_EX|LOCK_NB); a second opener in this or
//   another process fails with CE_OpenFailed. A real serial device is also made exclusive
//   (TIOCEXCL), which keeps out programs that take no lock; a pseudo-terminal is not, since
//   its mark would outlive a killed holder while the other end stays open.
//   A mapped device "tcp://HOST:PORT" opens a network scale instead (tcp_device_posix.h).
// setQueueSizes: only checked; the port keeps its own bounded queue, the driver's is fixed.
// applyLine: sends the whole raw line built from the settings (rate included) in one
//   request and reads it back; a line the device does not keep is undone and rejected
//   (a pseudo-terminal's forced 8 bits without parity excepted). Then DTR and RTS as asked
//   (a device without modem lines, such as a pseudo-terminal, is not an error).
// applyTimeouts: nothing to do; reads never wait (O_NONBLOCK with VMIN 0, VTIME 0).
// readModemStatus: TIOCMGET; "not supported" counts as success.
// readAvailable: one read(); an empty read checks for a hung-up line, and a device that has
//   gone away (EIO, ENXIO, ENODEV, or a hang-up) raises EComPortDeviceGone.
// discardInput / purge: tcflush of the input / of both directions.
// writeAvailable: one write() of what the line takes now; a full output queue takes fewer bytes
//   or none, never waiting; a hung-up line raises EComPortDeviceGone (EIO), another failure
//   CE_WriteFailed with the call "write". unsentBytes: TIOCOUTQ (a pseudo-terminal reads 0).
// arrivalHandle: the descriptor, readable once bytes have arrived; watchArrival does nothing.
// Destroying the device lifts the exclusive mode it set and closes it, which releases the lock.
// Every failure names its call: open, flock, read, write, poll, tcflush, and an ioctl by its
// request (TIOCEXCL, TIOCMGET, TIOCMBIC, TIOCMBIS, TCGETS2, TCSETS2). A check made without a system
// call carries the name of the Windows call that makes it there (SetupComm, SetCommState). A port
// name that maps to no device raises CE_OpenFailed with error 2 and names no call.

#include <memory>
#include <string>
#include <vector>

#include "platform/serial_backend.h"

namespace tolvek {

class PosixSerialBackend final : public SerialBackend {
  public:
    explicit PosixSerialBackend(std::vector<PortMapping> mappings)
        : mappings_(std::move(mappings)) {}
    std::unique_ptr<SerialDevice> open(const std::string& portName) override;

  private:
    std::vector<PortMapping> mappings_;
};

}  // namespace tolvek
