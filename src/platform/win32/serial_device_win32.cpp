#include "platform/win32/serial_device_win32.h"

#include <algorithm>

#include "platform/win32/comm_records_win32.h"
#include "platform/win32/device_path_win32.h"
#include "platform/win32/tcp_device_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "scale/network_address.h"

namespace tolvek {

namespace {

// How long a read that did not complete at once may hold the window thread. Only bytes
// already queued are asked for, so a read normally completes before ReadFile returns.
constexpr DWORD readWaitMilliseconds = 100;
// How long a write may hold the window thread before what it has not sent is given back.
constexpr DWORD writeWaitMilliseconds = 50;

// The codes that mean the device itself has gone away, not that one call on it failed:
//   21 ERROR_NOT_READY and 109 ERROR_BROKEN_PIPE: ClearCommError and WriteFile (21) and
//      ReadFile (109) once the pseudo-terminal behind the port has vanished (measured under
//      Wine);
//   1167 ERROR_DEVICE_NOT_CONNECTED and 1617 ERROR_DEVICE_REMOVED: Windows' own codes for a
//      device that is not connected or has been removed.
bool deviceGone(DWORD error) {
    switch (error) {
        case ERROR_NOT_READY:
        case ERROR_BROKEN_PIPE:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
            return true;
        default:
            return false;
    }
}

// A failure of setting the port up or opening it: the device is there, or never was.
[[noreturn]] void raiseFailure(TComExceptions kind, DWORD error, const char* call) {
    throw EComPort(kind, static_cast<int>(error), call);
}

// A failure of the open port: a device that has gone away raises EComPortDeviceGone (as the
// POSIX layer's raise does).
[[noreturn]] void raise(TComExceptions kind, DWORD error, const char* call) {
    if (deviceGone(error)) {
        throw EComPortDeviceGone(kind, static_cast<int>(error), call);
    }
    raiseFailure(kind, error, call);
}

// The timeouts of a read that waits for its first byte and then returns what has come: on
// Windows ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD with a constant below
// MAXDWORD (here about 49 days; a read that times out completes with no byte and is started
// again).
COMMTIMEOUTS firstByteTimeouts(const COMMTIMEOUTS& writes) {
    COMMTIMEOUTS record = writes;
    record.ReadIntervalTimeout = MAXDWORD;
    record.ReadTotalTimeoutMultiplier = MAXDWORD;
    record.ReadTotalTimeoutConstant = MAXDWORD - 1;
    return record;
}

class Win32SerialDevice final : public SerialDevice {
  public:
    Win32SerialDevice(UniqueHandle port, UniqueHandle readDone, UniqueHandle writeDone,
                      UniqueHandle arrived)
        : port_(std::move(port)),
          readDone_(std::move(readDone)),
          writeDone_(std::move(writeDone)),
          arrived_(std::move(arrived)) {}
    ~Win32SerialDevice() override {
        if (arrivalPending_) {
            // The waiting read must end before its byte and record go.
            ::CancelIo(port_.get());
            DWORD ignored = 0;
            ::GetOverlappedResult(port_.get(), &arrival_, &ignored, TRUE);
        }
    }

    void setQueueSizes(std::int32_t inputSize, std::int32_t outputSize) override {
        if (inputSize <= 0 || outputSize <= 0) {
            raiseFailure(CE_SetupComFailed, ERROR_INVALID_PARAMETER, "SetupComm");
        }
        if (!::SetupComm(port_.get(), static_cast<DWORD>(inputSize),
                         static_cast<DWORD>(outputSize))) {
            raiseFailure(CE_SetupComFailed, ::GetLastError(), "SetupComm");
        }
    }

    void applyLine(const LineSettings& line) override {
        DCB dcb = buildDeviceControlBlock(line);
        if (!::SetCommState(port_.get(), &dcb)) {
            raiseFailure(CE_SetStateFailed, ::GetLastError(), "SetCommState");
        }
    }

    void applyTimeouts(const CommTimeouts& timeouts) override {
        timeouts_ = buildCommTimeouts(timeouts);
        firstByteTimeoutsSet_ = false;
        if (!::SetCommTimeouts(port_.get(), &timeouts_)) {
            raiseFailure(CE_TimeoutsFailed, ::GetLastError(), "SetCommTimeouts");
        }
    }

    void readModemStatus() override {
        DWORD lines = 0;
        if (!::GetCommModemStatus(port_.get(), &lines)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_NOT_SUPPORTED) {
                raiseFailure(CE_ModemStatFailed, error, "GetCommModemStatus");
            }
        }
    }

    // One overlapped write of everything asked for; what has not gone out when the short wait
    // ends is cancelled, and the count taken is what the write completed with.
    std::size_t writeAvailable(std::span<const char> bytes) override {
        if (bytes.empty()) {
            return 0;
        }
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        OVERLAPPED overlapped{};
        overlapped.hEvent = writeDone_.get();
        const BOOL done = ::WriteFile(port_.get(), bytes.data(), wanted, nullptr, &overlapped);
        return boundedTransfer(done, overlapped, writeWaitMilliseconds, CE_WriteFailed,
                               "WriteFile");
    }

    // What the driver holds for sending; 0 when it cannot tell.
    std::size_t unsentBytes() const override {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port_.get(), &errors, &status)) {
            return 0;
        }
        return status.cbOutQue;
    }

    std::size_t readAvailable(std::span<char> into) override {
        std::size_t taken = 0;
        if (arrivalPending_ && !into.empty()) {
            if (!arrivalDone()) {
                // Nothing has come, so nothing is queued behind the waiting read; this still
                // finds a device that has gone away under it.
                queuedBytes();
                return 0;
            }
            if (arrivalBytes_ == 1) {
                into[0] = arrivalByte_;
                taken = 1;
            }
        }
        return taken + readQueued(into.subspan(taken));
    }

    // Starts a one-byte read that completes, setting the arrival event, when the first byte
    // arrives (at once when bytes are queued). Under Wine a read of an empty queue waits for
    // a byte whatever the timeouts; Windows needs the first-byte timeouts for it.
    void watchArrival() override {
        if (arrivalPending_) {
            return;
        }
        if (!firstByteTimeoutsSet_) {
            COMMTIMEOUTS record = firstByteTimeouts(timeouts_);
            if (!::SetCommTimeouts(port_.get(), &record)) {
                raiseFailure(CE_TimeoutsFailed, ::GetLastError(), "SetCommTimeouts");
            }
            firstByteTimeoutsSet_ = true;
        }
        arrival_ = OVERLAPPED{};
        arrival_.hEvent = arrived_.get();
        if (!::ReadFile(port_.get(), &arrivalByte_, 1, nullptr, &arrival_)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING) {
                raise(CE_ReadFailed, error, "ReadFile");
            }
        }
        arrivalPending_ = true;
    }

    std::intptr_t arrivalHandle() const override {
        return reinterpret_cast<std::intptr_t>(arrived_.get());
    }

  private:
    // Whether the waiting read has ended; if so, arrivalBytes_ holds how many it took.
    bool arrivalDone() {
        DWORD got = 0;
        if (::GetOverlappedResult(port_.get(), &arrival_, &got, FALSE)) {
            arrivalPending_ = false;
            arrivalBytes_ = got;
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_INCOMPLETE) {
            return false;
        }
        arrivalPending_ = false;
        arrivalBytes_ = 0;
        if (error != ERROR_OPERATION_ABORTED) {  // a purge ended it: nothing was taken
            raise(CE_ReadFailed, error, "GetOverlappedResult");
        }
        return true;
    }

    std::size_t readQueued(std::span<char> into) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), queuedBytes()));
        if (wanted == 0) {
            return 0;
        }
        OVERLAPPED overlapped{};
        overlapped.hEvent = readDone_.get();
        const BOOL done = ::ReadFile(port_.get(), into.data(), wanted, nullptr, &overlapped);
        return boundedTransfer(done, overlapped, readWaitMilliseconds, CE_ReadFailed, "ReadFile");
    }

    // Ends an overlapped ReadFile or WriteFile (`done`: what the call returned) within
    // `waitMs`: a transfer still pending then is cancelled (that one only: the read that waits
    // for the next arrival goes on), and what it moved counts; what has not moved stays queued
    // for the next call. Failures are `kind`, naming `call` or GetOverlappedResult.
    DWORD boundedTransfer(BOOL done, OVERLAPPED& overlapped, DWORD waitMs, TComExceptions kind,
                          const char* call) {
        if (!done) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING) {
                raise(kind, error, call);
            }
            if (::WaitForSingleObject(overlapped.hEvent, waitMs) != WAIT_OBJECT_0) {
                ::CancelIoEx(port_.get(), &overlapped);
            }
        }
        // Waits for the transfer's end, so that the buffer and the record outlive it.
        DWORD transferred = 0;
        if (!::GetOverlappedResult(port_.get(), &overlapped, &transferred, TRUE)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_OPERATION_ABORTED) {  // cancelled above: keep what it took
                raise(kind, error, "GetOverlappedResult");
            }
        }
        return transferred;
    }

  public:
    void discardInput() override {
        if (!::PurgeComm(port_.get(), PURGE_RXCLEAR)) {
            raise(CE_ReadFailed, ::GetLastError(), "PurgeComm");
        }
    }

    void purge() override {
        if (!::PurgeComm(port_.get(),
                         PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
            raise(CE_PurgeFailed, ::GetLastError(), "PurgeComm");
        }
    }

  private:
    // The bytes received and not yet read; also clears the line-error flags (a full queue's
    // overflow among them), which reach no one.
    DWORD queuedBytes() const {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port_.get(), &errors, &status)) {
            raise(CE_ClearComFailed, ::GetLastError(), "ClearCommError");
        }
        return status.cbInQue;
    }

    UniqueHandle port_;
    UniqueHandle readDone_;   // manual-reset; ReadFile resets it when a read starts
    UniqueHandle writeDone_;  // manual-reset; WriteFile resets it when a write starts
    COMMTIMEOUTS timeouts_{};
    bool firstByteTimeoutsSet_ = false;
    // The read that waits for the next arrival (watchArrival), with its own event.
    UniqueHandle arrived_;
    OVERLAPPED arrival_{};
    char arrivalByte_ = 0;
    DWORD arrivalBytes_ = 0;
    bool arrivalPending_ = false;
};

}  // namespace

std::unique_ptr<SerialDevice> Win32SerialBackend::open(const std::string& portName) {
    // A mapping's device or a port name of the settings file (the configuration file's four
    // columns cannot hold one) can name a network scale.
    const std::string_view device = mappedDeviceFor(mappings_, portName).value_or(portName);
    if (isNetworkDevice(device)) {
        return openTcpDevice(device);
    }
    const std::string path = devicePathFor(mappings_, portName);
    UniqueHandle port(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!port.valid()) {
        raiseFailure(CE_OpenFailed, ::GetLastError(), "CreateFileA");
    }
    UniqueHandle readDone(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!readDone.valid()) {
        raiseFailure(CE_OpenFailed, ::GetLastError(), "CreateEventA");
    }
    UniqueHandle writeDone(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!writeDone.valid()) {
        raiseFailure(CE_OpenFailed, ::GetLastError(), "CreateEventA");
    }
    UniqueHandle arrived(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!arrived.valid()) {
        raiseFailure(CE_OpenFailed, ::GetLastError(), "CreateEventA");
    }
    return std::make_unique<Win32SerialDevice>(std::move(port), std::move(readDone),
                                               std::move(writeDone), std::move(arrived));
}

std::unique_ptr<SerialBackend> createSerialBackend(std::vector<PortMapping> mappings) {
    return std::make_unique<Win32SerialBackend>(std::move(mappings));
}

}  // namespace tolvek
