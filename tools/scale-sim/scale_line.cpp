/*
 * Carries the scale's bytes over a pseudo-terminal or an opened device without blocking. The open
 * functions prepare the terminal and hand over its descriptor; take() then drains what has arrived
 * and notes whether the other end is there, and send() writes what the line accepts and drops the
 * rest. DeviceLink separately keeps a symbolic link to an address for as long as the object lives.
 */
#include "scale-sim/scale_line.h"

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <system_error>
#include <utility>

namespace tolvek::sim {
namespace {

// Takes the error as a value, so that a caller can save errno before a cleanup call that may
// change it.
[[noreturn]] void throwErrno(int error, const std::string& call) {
    throw std::system_error(error, std::generic_category(), call);
}

speed_t speedFor(unsigned baud) {
    switch (baud) {
        case 50:
            return B50;
        case 75:
            return B75;
        case 110:
            return B110;
        case 134:
            return B134;
        case 150:
            return B150;
        case 200:
            return B200;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

tcflag_t dataBitsFlag(unsigned bits) {
    switch (bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

void makeRaw(int fd, const std::string& path) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        throwErrno(errno, "tcgetattr(" + path + ")");
    }
    ::cfmakeraw(&settings);
    // CLOCAL makes the terminal ignore the modem control lines.
    settings.c_cflag |= CLOCAL;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        throwErrno(errno, "tcsetattr(" + path + ")");
    }
}

void applyLine(int fd, const std::string& path, const LineFormat& line) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        throwErrno(errno, "tcgetattr(" + path + ")");
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // Cleared before anything is set, because CSIZE spans several bits: cfmakeraw() has just
    // chosen CS8, and adding CS7 to it would still mean 8 data bits.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    settings.c_cflag |= dataBitsFlag(line.dataBits);
    if (line.parity != 'n') {
        settings.c_cflag |= PARENB;
    }
    if (line.parity == 'o' || line.parity == 'm') {
        settings.c_cflag |= PARODD;
    }
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    if (line.parity == 'm' || line.parity == 's') {
        settings.c_cflag |= CMSPAR;
    }
    if (line.stopBits == 2) {
        settings.c_cflag |= CSTOPB;
    }
    // B0 marks a rate that speedFor() has no constant for. Setting it would ask the terminal to
    // hang up, so such a rate leaves the speed as it was, without an error.
    if (const speed_t speed = speedFor(line.baud); speed != B0) {
        ::cfsetispeed(&settings, speed);
        ::cfsetospeed(&settings, speed);
    }
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        throwErrno(errno, "tcsetattr(" + path + ")");
    }
}

}  // namespace

ScaleLine ScaleLine::openPseudoTerminal() {
    int master = -1;
    int slave = -1;
    std::array<char, 256> name{};
    if (::openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) {
        throwErrno(errno, "openpty");
    }
    // Owned from here on, so that a throw further down closes both ends.
    UniqueFd masterFd(master);
    const UniqueFd slaveFd(slave);
    const std::string path = name.data();
    // Raw mode comes before the path is given out: with echo still on, the terminal would send the
    // scale's own frames back to it as input.
    makeRaw(slaveFd.get(), path);
    const int flags = ::fcntl(master, F_GETFL);
    // take() reads until EAGAIN and would hang on a blocking master. The flags are read first so
    // that the others are kept.
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(master, F_SETFD, FD_CLOEXEC) != 0) {
        throwErrno(errno, "fcntl(pseudo-terminal master)");
    }
    // The slave closes here: from now on only readers hold it.
    return ScaleLine(std::move(masterFd), path, true);
}

ScaleLine ScaleLine::openDevice(const std::string& path, const LineFormat& line) {
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        throwErrno(errno, "open(" + path + ")");
    }
    // Something that is no terminal, such as a FIFO, has no line settings, and tcgetattr() would
    // fail on it.
    if (::isatty(fd.get())) {
        applyLine(fd.get(), path, line);
    }
    return ScaleLine(std::move(fd), path, false);
}

LinkInput ScaleLine::take() {
    LinkInput input;
    std::array<char, 256> block{};
    while (true) {
        const ssize_t n = ::read(fd_.get(), block.data(), block.size());
        if (n > 0) {
            input.bytes.append(block.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN: the other end is open and has nothing more. EIO on a master: nobody holds
        // the slave. End of file or an error on a device: it hung up.
        watchable_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        // A device counts as listening even after a hang-up, a pseudo-terminal only while somebody
        // holds its slave.
        input.listening = watchable_ || !isPseudoTerminal_;
        return input;
    }
}

void ScaleLine::discardUnread() {
    if (isPseudoTerminal_) {
        // On a master, flushing output empties what the slave side has yet to read.
        ::tcflush(fd_.get(), TCOFLUSH);
    }
}

// A short write goes on with the remainder. If the line fills up in between, the frame goes out
// cut, because the call does not wait for room.
void ScaleLine::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO) {
                return;  // the line is full or nobody holds it: these bytes are lost
            }
            throwErrno(errno, "write(" + path_ + ")");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

DeviceLink::DeviceLink(std::string linkPath, std::string target)
    : linkPath_(std::move(linkPath)), target_(std::move(target)) {
    struct stat existing {};
    // lstat() looks at the link itself, so even a dangling link may be replaced, while a file or
    // device of that name is refused.
    if (::lstat(linkPath_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        throwErrno(EEXIST, "--link " + linkPath_ + " (not a symbolic link)");
    }
    // Made beside it and renamed over it, so that the path never dangles in between.
    const std::string temporary = linkPath_ + ".scale-sim-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // symlink() refuses an existing path, hence the unlink() of what an earlier process with the
    // same id may have left.
    if (::symlink(target_.c_str(), temporary.c_str()) != 0) {
        throwErrno(errno, "symlink(" + temporary + ")");
    }
    if (::rename(temporary.c_str(), linkPath_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwErrno(error, "rename(" + temporary + ", " + linkPath_ + ")");
    }
}

// Removes the link only while it still points to this object's target, since another process may
// have put its own in place meanwhile.
DeviceLink::~DeviceLink() {
    if (linkPath_.empty()) {
        return;
    }
    std::array<char, 4096> pointsTo{};
    const ssize_t n = ::readlink(linkPath_.c_str(), pointsTo.data(), pointsTo.size() - 1);
    // readlink() adds no terminating zero, so n gives the length. A target too long for the buffer
    // compares unequal, and the link stays.
    if (n >= 0 && std::string(pointsTo.data(), static_cast<std::size_t>(n)) == target_) {
        ::unlink(linkPath_.c_str());
    }
}

}  // namespace tolvek::sim
