#pragma once
// The Win32 serial backend.
//
// open: CreateFileA of "\\.\" and the port name (or its mapped device name) for reading and
//   writing, unshared (Windows refuses a second opener), overlapped; then the device's own
//   manual-reset events for its reads and writes. CE_OpenFailed. Only a mapped device name
//   "tcp://HOST:PORT" opens a network scale instead (tcp_device_win32.h), never a configured
//   port name.
// setQueueSizes: SetupComm; a size of 0 or less is refused with ERROR_INVALID_PARAMETER.
// applyLine: one SetCommState with the control block built from the settings alone.
// applyTimeouts: SetCommTimeouts with the record built from the settings.
// readModemStatus: GetCommModemStatus; "not supported" (a line without modem-status lines,
//   such as a pseudo-terminal under Wine) counts as success.
// readAvailable: ClearCommError for the bytes queued (it also clears the line-error flags),
//   then one overlapped ReadFile of no more than are queued, never of 0 bytes (Wine leaves a
//   read of an empty queue pending whatever the timeouts). A read still pending after a short
//   wait is cancelled and what it took is kept, so the window thread is never held.
// watchArrival: a one-byte overlapped read with the device's arrival event that completes
//   when the next byte arrives (the first-byte timeouts are set for it: Windows would
//   otherwise return at once with none); arrivalHandle is that event. readAvailable then
//   gives that read's byte first, and reads nothing while it still waits.
// writeAvailable: one overlapped WriteFile with the device's write event, waited for at most
//   50 ms; a write still pending then is cancelled (CancelIoEx, that write only) and the
//   count it completed with is returned, so the window thread is never held longer.
//   unsentBytes: ClearCommError's cbOutQue (0 when it fails).
// discardInput: PurgeComm of the receive queue. purge: PurgeComm of both queues, aborting
//   pending operations.
// A failure carries GetLastError of the failing call and that call's name; on a device that
// has gone away the reads, writes, discardInput and purge raise EComPortDeviceGone.
// Destroying the device closes its handles.

#include <memory>
#include <string>
#include <vector>

#include "platform/serial_backend.h"

namespace tolvek {

class Win32SerialBackend final : public SerialBackend {
  public:
    explicit Win32SerialBackend(std::vector<PortMapping> mappings)
        : mappings_(std::move(mappings)) {}
    std::unique_ptr<SerialDevice> open(const std::string& portName) override;

  private:
    std::vector<PortMapping> mappings_;
};

}  // namespace tolvek
