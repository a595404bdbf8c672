#include "platform/posix/serial_device_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/device_path_posix.h"
#include "platform/posix/line_request_posix.h"
#include "platform/posix/tcp_device_posix.h"
#include "platform/posix/termios_line_posix.h"
#include "platform/posix/unique_fd_posix.h"
#include "scale/network_address.h"

namespace tolvek {

namespace {

bool deviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

bool notSupported(int error) {
    return error == ENOTTY || error == EINVAL;
}

// The line of an open descriptor, as applying a line sees it.
class DescriptorLine final : public LineDevice {
  public:
    explicit DescriptorLine(int fd) : fd_(fd) {}
    int get(LineRequest& line) override { return getLine(fd_, line); }
    int set(const LineRequest& line) override { return setLine(fd_, line); }
    bool pseudoTerminal() const override { return isPseudoTerminal(fd_); }

  private:
    int fd_;
};

[[noreturn]] void raise(TComExceptions kind, int error, const char* call) {
    if (deviceGone(error)) {
        throw EComPortDeviceGone(kind, error, call);
    }
    throw EComPort(kind, error, call);
}

class PosixSerialDevice final : public SerialDevice {
  public:
    PosixSerialDevice(UniqueFd fd, bool marked) : fd_(std::move(fd)), marked_(marked) {}
    ~PosixSerialDevice() override {
        // The exclusive mode outlives this descriptor while others hold the line open.
        if (marked_) {
            ::ioctl(fd_.get(), TIOCNXCL);
        }
    }

    void setQueueSizes(std::int32_t inputSize, std::int32_t outputSize) override {
        if (inputSize <= 0 || outputSize <= 0) {
            // No system call sizes the queues here: the failure names the refused request.
            throw EComPort(CE_SetupComFailed, EINVAL, "setQueueSizes");
        }
    }

    void applyLine(const LineSettings& line) override {
        DescriptorLine device(fd_.get());
        applyWholeLine(device, line);
        setModemLines(line);
    }

    void applyTimeouts(const CommTimeouts&) override {}

    void readModemStatus() override {
        int lines = 0;
        if (::ioctl(fd_.get(), TIOCMGET, &lines) != 0 && !notSupported(errno)) {
            throw EComPort(CE_ModemStatFailed, errno, "TIOCMGET");
        }
    }

    std::size_t readAvailable(std::span<char> into) override {
        const ssize_t count = ::read(fd_.get(), into.data(), into.size());
        if (count > 0) {
            return static_cast<std::size_t>(count);
        }
        if (count < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
                return 0;
            }
            raise(CE_ReadFailed, error, "read");
        }
        // A hung-up line reads as empty for ever; poll tells it from an idle one.
        pollfd watch{fd_.get(), POLLIN, 0};
        if (::poll(&watch, 1, 0) < 0) {
            raise(CE_ReadFailed, errno, "poll");
        }
        if ((watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            throw EComPortDeviceGone(CE_ReadFailed, EIO, "poll");
        }
        return 0;
    }

    void discardInput() override {
        if (::tcflush(fd_.get(), TCIFLUSH) != 0) {
            raise(CE_ReadFailed, errno, "tcflush");
        }
    }

    void purge() override {
        if (::tcflush(fd_.get(), TCIOFLUSH) != 0) {
            raise(CE_PurgeFailed, errno, "tcflush");
        }
    }

    std::size_t writeAvailable(std::span<const char> bytes) override {
        const ssize_t count = ::write(fd_.get(), bytes.data(), bytes.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            return 0;  // the output queue is full: the rest waits for a later write
        }
        raise(CE_WriteFailed, error, "write");
    }

    std::size_t unsentBytes() const override {
        int queued = 0;
        if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0 || queued < 0) {
            return 0;
        }
        return static_cast<std::size_t>(queued);
    }

    // The descriptor turns readable when bytes arrive (or the line hangs up); no request is
    // needed for that.
    std::intptr_t arrivalHandle() const override { return fd_.get(); }

  private:
    // Disable lowers a line and Enable raises it; handshake and toggle modes have no
    // equivalent here and leave the line as it is.
    void setModemLines(const LineSettings& line) const {
        int lower = 0;
        int raise = 0;
        if (line.dtrControl == dtrDisable) {
            lower |= TIOCM_DTR;
        } else if (line.dtrControl == dtrEnable) {
            raise |= TIOCM_DTR;
        }
        if (line.rtsControl == rtsDisable) {
            lower |= TIOCM_RTS;
        } else if (line.rtsControl == rtsEnable) {
            raise |= TIOCM_RTS;
        }
        changeModemLines(TIOCMBIC, "TIOCMBIC", lower);
        changeModemLines(TIOCMBIS, "TIOCMBIS", raise);
    }

    void changeModemLines(unsigned long request, const char* requestName, int lines) const {
        if (lines != 0 && ::ioctl(fd_.get(), request, &lines) != 0 && !notSupported(errno)) {
            throw EComPort(CE_SetStateFailed, errno, requestName);
        }
    }

    UniqueFd fd_;
    bool marked_;
};

}  // namespace

std::unique_ptr<SerialDevice> PosixSerialBackend::open(const std::string& portName) {
    const auto path = devicePathFor(mappings_, portName);
    if (!path) {
        // No device to open: refused as the open of an absent device is, though none ran.
        throw EComPort(CE_OpenFailed, ENOENT);
    }
    if (isNetworkDevice(*path)) {
        return openTcpDevice(*path);
    }
    UniqueFd fd(::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        throw EComPort(CE_OpenFailed, errno, "open");
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        throw EComPort(CE_OpenFailed, errno, "flock");
    }
    // The kernel drops the lock when its holder ends, however it ends. The exclusive mark is
    // cleared only by a close or by the last descriptor going away: on a pseudo-terminal,
    // whose other end lives on, a killed holder's mark would refuse every later opener but
    // root (EBUSY). There the lock alone guards the line.
    const bool marked = !isPseudoTerminal(fd.get());
    if (marked && ::ioctl(fd.get(), TIOCEXCL) != 0) {
        throw EComPort(CE_OpenFailed, errno, "TIOCEXCL");
    }
    return std::make_unique<PosixSerialDevice>(std::move(fd), marked);
}

std::unique_ptr<SerialBackend> createSerialBackend(std::vector<PortMapping> mappings) {
    return std::make_unique<PosixSerialBackend>(std::move(mappings));
}

}  // namespace tolvek
