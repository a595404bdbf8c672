#pragma once
// The Win32 serial backend.
//
// open: CreateFileA of "\\.\" and the port name (or its mapped device name) for reading and
//   writing, unshared (Windows refuses a second opener), overlapped; then the device's own
//   manual-reset event for its reads. CE_OpenFailed.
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
// discardInput: PurgeComm of the receive queue. purge: PurgeComm of both queues, aborting
//   pending operations.
// A failure carries GetLastError of the failing call and that call's name; on a device that
// has gone away the reads, discardInput and purge raise EComPortDeviceGone.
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
