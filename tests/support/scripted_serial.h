#pragma once
// A serial backend without a device, for logic tests of whole ticks on every system: the
// port opens (or fails to open with error 2, like an absent device, while `absent` is set)
// and each read hands over what the test queued with `arrive`. What the program writes is kept
// in `written()`; while `stalled` is set the device takes no byte, as a line that does not
// drain.

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <string>

#include "scale/com_port_types.h"
#include "scale/serial_device.h"

namespace tolvek::test {

class ScriptedSerial final : public SerialBackend {
  public:
    void arrive(const std::string& bytes) { *queued_ += bytes; }
    void setAbsent(bool absent) { absent_ = absent; }
    void setStalled(bool stalled) { line_->stalled = stalled; }
    const std::string& written() const { return line_->written; }

    std::unique_ptr<SerialDevice> open(const std::string& /*portName*/) override {
        if (absent_) {
            throw EComPort(CE_OpenFailed, ENOENT, "open");
        }
        return std::make_unique<Device>(queued_, line_);
    }

  private:
    struct Outgoing {
        std::string written;
        bool stalled = false;
    };

    class Device final : public SerialDevice {
      public:
        Device(std::shared_ptr<std::string> queued, std::shared_ptr<Outgoing> line)
            : queued_(std::move(queued)), line_(std::move(line)) {}
        void setQueueSizes(std::int32_t, std::int32_t) override {}
        void applyLine(const LineSettings&) override {}
        void applyTimeouts(const CommTimeouts&) override {}
        void readModemStatus() override {}
        std::size_t readAvailable(std::span<char> into) override {
            const std::size_t count = std::min(into.size(), queued_->size());
            std::copy_n(queued_->begin(), count, into.begin());
            queued_->erase(0, count);
            return count;
        }
        void discardInput() override { queued_->clear(); }
        void purge() override { queued_->clear(); }
        std::size_t writeAvailable(std::span<const char> bytes) override {
            if (line_->stalled) {
                return 0;
            }
            line_->written.append(bytes.data(), bytes.size());
            return bytes.size();
        }

      private:
        std::shared_ptr<std::string> queued_;
        std::shared_ptr<Outgoing> line_;
    };

    std::shared_ptr<std::string> queued_ = std::make_shared<std::string>();
    std::shared_ptr<Outgoing> line_ = std::make_shared<Outgoing>();
    bool absent_ = false;
};

}  // namespace tolvek::test
