#pragma once
// TComPort: the scale port. Holds the settings, applies a changed setting at once on an open
// port, opens the device with the line configuration, reads what has arrived, and closes.
//
// Change rules: a value equal to the current one does nothing and reaches no device; a
// changed value is stored and, on an open port, applied at once; a changed Port name closes
// and reopens. The receive queue holds at most Buffer().InputSize() unread bytes, oldest
// first; bytes that arrive while it is full are lost. The device is only read by ReadStr:
// what has arrived is moved into the queue up to its free space, and whatever else the
// device holds arrived while the queue was full and is dropped. Between reads nothing is
// taken from the device, so this behaves as a driver queue of that size.
//
// A read that finds the device gone (EComPortDeviceGone) closes the port before the error
// leaves, so that the next open reattaches to the device once it is back.
//
// Reading as bytes arrive (setArrivalWatch): the watch is told of every device that opens and
// of its closing; ReadArrived then takes everything the device holds, past the queue, and
// asks the device to signal the next arrival.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scale/arrival_watch.h"
#include "scale/com_port_types.h"
#include "scale/receive_queue.h"
#include "scale/serial_device.h"

namespace tolvek {

class TComPort;

// Check turns on parity checking. On POSIX a byte received with a parity error then reads
// as NUL: Replace adds nothing there and ReplaceChar cannot be chosen (termios has no
// replacement character). This program sets neither.
class TComParity {
  public:
    explicit TComParity(TComPort& port) : port_(port) {}
    TParityBits Bits() const { return bits_; }
    void setBits(TParityBits value);
    bool Check() const { return check_; }
    void setCheck(bool value);
    bool Replace() const { return replace_; }
    void setReplace(bool value);
    std::uint8_t ReplaceChar() const { return replaceChar_; }
    void setReplaceChar(std::uint8_t value);

  private:
    TComPort& port_;
    TParityBits bits_ = prNone;
    bool check_ = false;
    bool replace_ = false;
    std::uint8_t replaceChar_ = 0;
};

class TComFlowControl {
  public:
    explicit TComFlowControl(TComPort& port) : port_(port) {}
    bool OutCTSFlow() const { return line_.outCtsFlow; }
    void setOutCTSFlow(bool value) { change(line_.outCtsFlow, value); }
    bool OutDSRFlow() const { return line_.outDsrFlow; }
    void setOutDSRFlow(bool value) { change(line_.outDsrFlow, value); }
    TDTRFlowControl ControlDTR() const { return line_.dtrControl; }
    void setControlDTR(TDTRFlowControl value) { change(line_.dtrControl, value); }
    TRTSFlowControl ControlRTS() const { return line_.rtsControl; }
    void setControlRTS(TRTSFlowControl value) { change(line_.rtsControl, value); }
    bool XonXoffOut() const { return line_.xonXoffOut; }
    void setXonXoffOut(bool value) { change(line_.xonXoffOut, value); }
    bool XonXoffIn() const { return line_.xonXoffIn; }
    void setXonXoffIn(bool value) { change(line_.xonXoffIn, value); }
    bool DSRSensitivity() const { return line_.dsrSensitivity; }
    void setDSRSensitivity(bool value) { change(line_.dsrSensitivity, value); }
    bool TxContinueOnXoff() const { return line_.txContinueOnXoff; }
    void setTxContinueOnXoff(bool value) { change(line_.txContinueOnXoff, value); }
    std::uint8_t XonChar() const { return line_.xonChar; }
    void setXonChar(std::uint8_t value) { change(line_.xonChar, value); }
    std::uint8_t XoffChar() const { return line_.xoffChar; }
    void setXoffChar(std::uint8_t value) { change(line_.xoffChar, value); }

  private:
    template <typename T>
    void change(T& field, T value);
    TComPort& port_;
    LineSettings line_;  // only the flow-control fields are used
};

// On POSIX reads never wait (non-blocking, VMIN 0, VTIME 0); the values are kept only.
class TComTimeouts {
  public:
    explicit TComTimeouts(TComPort& port) : port_(port) {}
    const CommTimeouts& values() const { return values_; }
    void setReadInterval(std::int32_t value) { change(values_.readInterval, value); }
    void setReadTotalMultiplier(std::int32_t value) { change(values_.readTotalMultiplier, value); }
    void setReadTotalConstant(std::int32_t value) { change(values_.readTotalConstant, value); }
    void setWriteTotalMultiplier(std::int32_t value) {
        change(values_.writeTotalMultiplier, value);
    }
    void setWriteTotalConstant(std::int32_t value) { change(values_.writeTotalConstant, value); }

  private:
    void change(std::int32_t& field, std::int32_t value);
    TComPort& port_;
    CommTimeouts values_;
};

class TComBuffer {
  public:
    explicit TComBuffer(TComPort& port) : port_(port) {}
    std::int32_t InputSize() const { return inputSize_; }
    void setInputSize(std::int32_t value);
    std::int32_t OutputSize() const { return outputSize_; }
    void setOutputSize(std::int32_t value);

  private:
    TComPort& port_;
    std::int32_t inputSize_ = 1024;
    std::int32_t outputSize_ = 1024;
};

class TComPort {
  public:
    // Settings start as this program's stored ones: "COM1", br4800, prNone, sbOneStopBit,
    // dbEight, DTR and RTS held off, the other values the component's defaults.
    explicit TComPort(SerialBackend& backend);
    ~TComPort();  // closes an open port; failures on the way are swallowed
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    const std::string& Port() const { return port_; }
    void setPort(const std::string& name);
    TBaudRate BaudRate() const { return baudRate_; }
    void setBaudRate(TBaudRate value);
    std::int32_t CustomBaudRate() const { return customBaudRate_; }
    void setCustomBaudRate(std::int32_t value);
    TStopBits StopBits() const { return stopBits_; }
    void setStopBits(TStopBits value);
    TDataBits DataBits() const { return dataBits_; }
    void setDataBits(TDataBits value);
    // No POSIX equivalent: NUL bytes are always delivered there.
    bool DiscardNull() const { return discardNull_; }
    void setDiscardNull(bool value);
    std::uint8_t EventChar() const { return eventChar_; }
    void setEventChar(std::uint8_t value);

    TComParity& Parity() { return parity_; }
    const TComParity& Parity() const { return parity_; }
    TComFlowControl& FlowControl() { return flowControl_; }
    const TComFlowControl& FlowControl() const { return flowControl_; }
    TComTimeouts& Timeouts() { return timeouts_; }
    const TComTimeouts& Timeouts() const { return timeouts_; }
    TComBuffer& Buffer() { return buffer_; }
    const TComBuffer& Buffer() const { return buffer_; }

    bool Connected() const { return device_ != nullptr; }
    void setConnected(bool value);

    void Open();
    void Close();
    // The oldest bytes received, at most `count`; empty at once when nothing has arrived.
    // A count of 0 or less reads nothing. CEPortNotOpen on a closed port.
    std::string ReadStr(std::int32_t count);

    // Hands `bytes` to the device for sending without waiting; returns how many it took.
    // CEPortNotOpen on a closed port, CE_WriteFailed; a device found gone closes the port
    // before the error leaves.
    std::size_t WriteStr(std::string_view bytes);
    // Bytes written that the system has not sent yet; 0 on a closed port.
    std::size_t UnsentBytes() const { return Connected() ? device_->unsentBytes() : 0; }
    // How many times a device has been opened: tells a reopened line from the one before.
    std::uint64_t openings() const { return openings_; }

    // Reading as bytes arrive: `watch` (null for none) is told when a device opens and before
    // it closes. Set it while the port is closed; it must outlive the port.
    void setArrivalWatch(ArrivalWatch* watch) { arrivalWatch_ = watch; }
    // Everything the device holds now, the queue passed by (empty on a closed port), then the
    // device is asked to signal the next arrival. A device found gone closes the port before
    // the error leaves.
    std::string ReadArrived();

    // The line configuration built from all current settings.
    LineSettings lineSettings() const;

  private:
    friend class TComParity;
    friend class TComFlowControl;
    friend class TComTimeouts;
    friend class TComBuffer;
    void applyLine();
    void applyTimeouts();
    void applyQueueSizes();
    void fillQueue();
    void stopWatching();
    void releaseDevice();

    SerialBackend& backend_;
    ArrivalWatch* arrivalWatch_ = nullptr;
    bool watched_ = false;  // arrivalWatch_ watches the open device
    std::unique_ptr<SerialDevice> device_;
    std::uint64_t openings_ = 0;
    ReceiveQueue queue_{1024};
    std::vector<char> readBuffer_;
    std::string port_ = "COM1";
    TBaudRate baudRate_ = br4800;
    std::int32_t customBaudRate_ = 9600;
    TStopBits stopBits_ = sbOneStopBit;
    TDataBits dataBits_ = dbEight;
    bool discardNull_ = false;
    std::uint8_t eventChar_ = 0;
    TComParity parity_{*this};
    TComFlowControl flowControl_{*this};
    TComTimeouts timeouts_{*this};
    TComBuffer buffer_{*this};
};

}  // namespace tolvek
