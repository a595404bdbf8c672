#pragma once
// The serial device beneath the scale port, one backend per OS.
//
// A backend opens a device by port name; the device applies queue sizes, the line and the
// timeouts, reads what has arrived and writes what the program asks the scale without
// waiting, and discards received bytes. Every failure
// is raised as EComPort with the kind of the step and the system error number captured at
// the failing call. Destroying a device releases it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "scale/com_port_types.h"

namespace tolvek {

// Everything the line configuration is built from.
struct LineSettings {
    std::uint32_t baudRate = 4800;
    TDataBits dataBits = dbEight;
    TParityBits parity = prNone;
    TStopBits stopBits = sbOneStopBit;
    bool parityCheck = false;
    bool parityReplace = false;
    std::uint8_t parityReplaceChar = 0;
    bool outCtsFlow = false;
    bool outDsrFlow = false;
    TDTRFlowControl dtrControl = dtrDisable;
    TRTSFlowControl rtsControl = rtsDisable;
    bool dsrSensitivity = false;
    bool txContinueOnXoff = false;
    bool xonXoffOut = false;
    bool xonXoffIn = false;
    std::uint8_t xonChar = 17;
    std::uint8_t xoffChar = 19;
    bool discardNull = false;
    std::uint8_t eventChar = 0;
    // The receive queue's size: software flow control's limits are a quarter of it.
    std::int32_t inputQueueSize = 1024;

    bool operator==(const LineSettings&) const = default;
};

struct CommTimeouts {
    std::int32_t readInterval = -1;
    std::int32_t readTotalMultiplier = 0;
    std::int32_t readTotalConstant = 0;
    std::int32_t writeTotalMultiplier = 100;
    std::int32_t writeTotalConstant = 1000;
};

class SerialDevice {
  public:
    virtual ~SerialDevice() = default;
    virtual void setQueueSizes(std::int32_t inputSize,
                               std::int32_t outputSize) = 0;       // CE_SetupComFailed
    virtual void applyLine(const LineSettings& line) = 0;          // CE_SetStateFailed
    virtual void applyTimeouts(const CommTimeouts& timeouts) = 0;  // CE_TimeoutsFailed
    virtual void readModemStatus() = 0;                            // CE_ModemStatFailed
    // Copies what has arrived, at most into.size() bytes, without waiting. CE_ReadFailed;
    // EComPortDeviceGone when the device has gone away.
    virtual std::size_t readAvailable(std::span<char> into) = 0;
    // Drops every received byte that no read has taken. CE_ReadFailed; EComPortDeviceGone.
    virtual void discardInput() = 0;
    // Discards unread and unsent bytes. CE_PurgeFailed; EComPortDeviceGone.
    virtual void purge() = 0;
    // Hands `bytes` to the system for sending, as much as it takes now, never waiting longer
    // than a short bound; returns how many it took (the rest is the caller's to send later).
    // CE_WriteFailed; EComPortDeviceGone.
    virtual std::size_t writeAvailable(std::span<const char> bytes) = 0;
    // Bytes earlier writes handed over that the system has not sent yet; 0 when it cannot
    // tell.
    virtual std::size_t unsentBytes() const { return 0; }

    // Reading as bytes arrive. arrivalHandle: what the system signals once bytes have
    // arrived (a descriptor that turns readable, or an event that is set); -1 when the device
    // cannot tell. watchArrival: makes the handle signal at the next arrival, where the
    // system needs a request for that (a read that waits for the first byte); readAvailable
    // then returns the byte that request took first. CE_ReadFailed; EComPortDeviceGone.
    virtual std::intptr_t arrivalHandle() const { return -1; }
    virtual void watchArrival() {}
};

class SerialBackend {
  public:
    virtual ~SerialBackend() = default;
    // Opens the device that `portName` names, exclusively. CE_OpenFailed with the error number.
    virtual std::unique_ptr<SerialDevice> open(const std::string& portName) = 0;
};

}  // namespace tolvek
