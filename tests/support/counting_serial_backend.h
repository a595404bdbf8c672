#pragma once
// Wraps a real serial backend and counts every call that reaches a device, so a test can
// tell that a step made no device call at all. It can also fail the modem-status read, a
// fault that a pseudo-terminal cannot produce.

#include <memory>
#include <string>

#include "scale/serial_device.h"

namespace tolvek::test {

struct DeviceCalls {
    int open = 0;
    int setQueueSizes = 0;
    int applyLine = 0;
    int applyTimeouts = 0;
    int readModemStatus = 0;
    int readAvailable = 0;
    int discardInput = 0;
    int purge = 0;
    int writeAvailable = 0;

    int total() const {
        return open + setQueueSizes + applyLine + applyTimeouts + readModemStatus + readAvailable +
               discardInput + purge + writeAvailable;
    }
};

class CountingDevice final : public SerialDevice {
  public:
    CountingDevice(std::unique_ptr<SerialDevice> inner, DeviceCalls& calls, int modemStatusError)
        : inner_(std::move(inner)), calls_(calls), modemStatusError_(modemStatusError) {}
    void setQueueSizes(std::int32_t in, std::int32_t out) override {
        ++calls_.setQueueSizes;
        inner_->setQueueSizes(in, out);
    }
    void applyLine(const LineSettings& line) override {
        ++calls_.applyLine;
        inner_->applyLine(line);
    }
    void applyTimeouts(const CommTimeouts& timeouts) override {
        ++calls_.applyTimeouts;
        inner_->applyTimeouts(timeouts);
    }
    void readModemStatus() override {
        ++calls_.readModemStatus;
        if (modemStatusError_ != 0) {
            throw EComPort(CE_ModemStatFailed, modemStatusError_);
        }
        inner_->readModemStatus();
    }
    std::size_t readAvailable(std::span<char> into) override {
        ++calls_.readAvailable;
        return inner_->readAvailable(into);
    }
    void discardInput() override {
        ++calls_.discardInput;
        inner_->discardInput();
    }
    void purge() override {
        ++calls_.purge;
        inner_->purge();
    }
    std::size_t writeAvailable(std::span<const char> bytes) override {
        ++calls_.writeAvailable;
        return inner_->writeAvailable(bytes);
    }
    std::size_t unsentBytes() const override { return inner_->unsentBytes(); }

  private:
    std::unique_ptr<SerialDevice> inner_;
    DeviceCalls& calls_;
    int modemStatusError_;
};

class CountingBackend final : public SerialBackend {
  public:
    explicit CountingBackend(std::unique_ptr<SerialBackend> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<SerialDevice> open(const std::string& portName) override {
        ++calls.open;
        return std::make_unique<CountingDevice>(inner_->open(portName), calls, modemStatusError);
    }

    DeviceCalls calls;
    int modemStatusError = 0;  // when set, devices opened from now on fail the modem-status read

  private:
    std::unique_ptr<SerialBackend> inner_;
};

}  // namespace tolvek::test
