/*
 * Turns changed settings into device calls and moves bytes between the device and the caller. The
 * setters go through storeChanged, or setPort's own comparison, and the apply methods do nothing
 * while no device is held; Open runs those same methods on the new device. ReadStr reads through
 * the bounded queue and ReadArrived past it. A device found gone by either of them or by WriteStr
 * is dropped through releaseDevice, which also empties the queue.
 */
#include "scale/com_port.h"

#include <algorithm>

namespace tolvek {
namespace {

// Stores a changed value, then applies it; setting the value already held does nothing.
template <typename T, typename Apply>
void storeChanged(T& field, T value, Apply apply) {
    // The field is stored before apply runs because applyLine and its siblings build what they
    // send from the stored fields.
    if (field != value) {
        field = value;
        apply();
    }
}

}  // namespace

// --- owned setting objects -----------------------------------------------------------------

void TComParity::setBits(TParityBits value) {
    storeChanged(bits_, value, [this] { port_.applyLine(); });
}

void TComParity::setCheck(bool value) {
    storeChanged(check_, value, [this] { port_.applyLine(); });
}

void TComParity::setReplace(bool value) {
    storeChanged(replace_, value, [this] { port_.applyLine(); });
}

void TComParity::setReplaceChar(std::uint8_t value) {
    storeChanged(replaceChar_, value, [this] { port_.applyLine(); });
}

template <typename T>
void TComFlowControl::change(T& field, T value) {
    storeChanged(field, value, [this] { port_.applyLine(); });
}

// The header's inline setters call change from other source files, while its body is only here. A
// setter for a field of another type needs its own instantiation in this list, or the program does
// not link.
template void TComFlowControl::change<bool>(bool&, bool);
template void TComFlowControl::change<std::uint8_t>(std::uint8_t&, std::uint8_t);
template void TComFlowControl::change<TDTRFlowControl>(TDTRFlowControl&, TDTRFlowControl);
template void TComFlowControl::change<TRTSFlowControl>(TRTSFlowControl&, TRTSFlowControl);

void TComTimeouts::change(std::int32_t& field, std::int32_t value) {
    storeChanged(field, value, [this] { port_.applyTimeouts(); });
}

void TComBuffer::setInputSize(std::int32_t value) {
    storeChanged(inputSize_, value, [this] { port_.applyQueueSizes(); });
}

void TComBuffer::setOutputSize(std::int32_t value) {
    storeChanged(outputSize_, value, [this] { port_.applyQueueSizes(); });
}

// --- the port ------------------------------------------------------------------------------

TComPort::TComPort(SerialBackend& backend) : backend_(backend) {}

TComPort::~TComPort() {
    try {
        Close();
    } catch (...) {
        // Destruction releases the device even when the close step failed.
    }
    // After a Close that succeeded this finds nothing left to do; after one that threw it still
    // unwatches and frees the device.
    releaseDevice();
}

void TComPort::setPort(const std::string& name) {
    if (port_ == name) {
        return;
    }
    // Stored before reopening, since Open passes port_ to the backend.
    port_ = name;
    if (Connected()) {
        Close();
        Open();
    }
}

void TComPort::setBaudRate(TBaudRate value) {
    storeChanged(baudRate_, value, [this] { applyLine(); });
}

void TComPort::setCustomBaudRate(std::int32_t value) {
    // On an open port the whole line configuration is sent again, even when baudRate_ selects
    // another rate.
    storeChanged(customBaudRate_, value, [this] { applyLine(); });
}

void TComPort::setStopBits(TStopBits value) {
    storeChanged(stopBits_, value, [this] { applyLine(); });
}

void TComPort::setDataBits(TDataBits value) {
    storeChanged(dataBits_, value, [this] { applyLine(); });
}

void TComPort::setDiscardNull(bool value) {
    storeChanged(discardNull_, value, [this] { applyLine(); });
}

void TComPort::setEventChar(std::uint8_t value) {
    storeChanged(eventChar_, value, [this] { applyLine(); });
}

void TComPort::setConnected(bool value) {
    if (value == Connected()) {
        return;
    }
    if (value) {
        Open();
    } else {
        Close();
    }
}

LineSettings TComPort::lineSettings() const {
    LineSettings line;
    line.baudRate = baudRateValue(baudRate_, customBaudRate_);
    line.dataBits = dataBits_;
    line.parity = parity_.Bits();
    line.stopBits = stopBits_;
    line.parityCheck = parity_.Check();
    line.parityReplace = parity_.Replace();
    line.parityReplaceChar = parity_.ReplaceChar();
    line.outCtsFlow = flowControl_.OutCTSFlow();
    line.outDsrFlow = flowControl_.OutDSRFlow();
    line.dtrControl = flowControl_.ControlDTR();
    line.rtsControl = flowControl_.ControlRTS();
    line.dsrSensitivity = flowControl_.DSRSensitivity();
    line.txContinueOnXoff = flowControl_.TxContinueOnXoff();
    line.xonXoffOut = flowControl_.XonXoffOut();
    line.xonXoffIn = flowControl_.XonXoffIn();
    line.xonChar = flowControl_.XonChar();
    line.xoffChar = flowControl_.XoffChar();
    line.discardNull = discardNull_;
    line.eventChar = eventChar_;
    line.inputQueueSize = buffer_.InputSize();
    return line;
}

void TComPort::Open() {
    if (Connected()) {
        return;
    }
    // device_ is set before the settings are applied because the apply methods test Connected()
    // and would otherwise skip their work.
    device_ = backend_.open(port_);
    try {
        applyQueueSizes();
        applyLine();
        applyTimeouts();
    } catch (...) {
        // A device that refuses a setting is not kept, so the port reads as closed again when the
        // error leaves.
        releaseDevice();
        throw;
    }
    if (arrivalWatch_ != nullptr) {
        try {
            // The device is asked to signal arrivals before its handle goes to the watch, and
            // watched_ turns true only once the watch has taken it, so that stopWatching never
            // unwatches a handle that was not handed over.
            device_->watchArrival();
        } catch (...) {
            releaseDevice();
            throw;
        }
        arrivalWatch_->watch(device_->arrivalHandle());
        watched_ = true;
    }
    ++openings_;
    // A failure here leaves the port open and usable.
    device_->readModemStatus();
}

void TComPort::Close() {
    if (!Connected()) {
        return;
    }
    stopWatching();  // before the purge ends a read that waits for the next arrival
    try {
        device_->purge();
    } catch (const EComPortDeviceGone&) {
        // Nothing is left to discard on a device that has gone away.
    }
    releaseDevice();
}

std::string TComPort::ReadStr(std::int32_t count) {
    if (count <= 0) {
        return {};
    }
    if (!Connected()) {
        throw EComPort(CEPortNotOpen, -24);
    }
    try {
        fillQueue();
    } catch (const EComPortDeviceGone&) {
        // Bytes still unread in the queue are discarded along with the device.
        releaseDevice();
        throw;
    }
    return queue_.take(static_cast<std::size_t>(count));
}

std::size_t TComPort::WriteStr(std::string_view bytes) {
    if (!Connected()) {
        throw EComPort(CEPortNotOpen, -24);
    }
    try {
        return device_->writeAvailable(bytes);
    } catch (const EComPortDeviceGone&) {
        releaseDevice();
        throw;
    }
}

std::string TComPort::ReadArrived() {
    std::string arrived;
    if (!Connected()) {
        return arrived;
    }
    try {
        std::size_t got = 0;
        do {
            // At least one byte, even for an input size of 0: with an empty buffer a read of 0
            // bytes would count as full and the loop would never end.
            readBuffer_.resize(std::max<std::size_t>(queue_.capacity(), 1));
            got = device_->readAvailable(readBuffer_);
            // With a capacity of 1024 and 2500 bytes waiting, the reads give 1024, 1024 and 452;
            // the short one ends the loop.
            arrived.append(readBuffer_.data(), got);
        } while (got == readBuffer_.size());  // a full read: more may be waiting
        // Asked for only after a short read, when the device has been emptied as far as this call
        // can tell.
        device_->watchArrival();
    } catch (const EComPortDeviceGone&) {
        releaseDevice();
        throw;
    }
    return arrived;
}

// With a capacity of 1024 and 1000 bytes unread, 24 fit. If the device gives 10, all of them are
// queued and the method returns; if it gives 24, more may be waiting and the rest is discarded. A
// queue without space goes straight to the discard.
void TComPort::fillQueue() {
    const std::size_t space = queue_.freeSpace();
    if (space > 0) {
        readBuffer_.resize(space);
        const std::size_t got = device_->readAvailable(readBuffer_);
        queue_.append(std::span<const char>(readBuffer_.data(), got));
        if (got < space) {
            return;  // the device held no more than fits
        }
    }
    // What the device still holds came while the queue was full: lost, as on a full queue.
    device_->discardInput();
}

void TComPort::stopWatching() {
    if (watched_) {
        // Cleared before the call, so that a nested or later stopWatching does not unwatch a
        // second time.
        watched_ = false;
        arrivalWatch_->unwatch();
    }
}

// The watch lets go first, because the handle it waits on belongs to the device destroyed at the
// end. Calling this on a closed port is harmless.
void TComPort::releaseDevice() {
    stopWatching();
    queue_.clear();
    device_.reset();
}

void TComPort::applyLine() {
    // On a closed port the stored value is enough: Open sends the complete configuration.
    if (Connected()) {
        device_->applyLine(lineSettings());
    }
}

void TComPort::applyTimeouts() {
    if (Connected()) {
        device_->applyTimeouts(timeouts_.values());
    }
}

void TComPort::applyQueueSizes() {
    if (!Connected()) {
        return;
    }
    device_->setQueueSizes(buffer_.InputSize(), buffer_.OutputSize());
    const auto capacity = static_cast<std::size_t>(buffer_.InputSize());
    // An unchanged capacity, as when only the output size was set, leaves the queue untouched.
    if (capacity != queue_.capacity()) {
        // Keeps the oldest bytes that still fit.
        const std::string waiting = queue_.take(queue_.size());
        queue_.resize(capacity);
        queue_.append(waiting);
    }
}

}  // namespace tolvek
