#pragma once
// A real pseudo-terminal pair for tests: write to the master as the scale would, and open
// the slave's path as the program's serial device.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/wait_until.h"

namespace tolvek::test {

class PtyPair {
  public:
    PtyPair() {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        // Keep the slave open until the port under test has opened it, so that writes to
        // the master are not lost while nobody holds the line.
        slave_ = slave;
        path_ = name;
    }
    ~PtyPair() {
        closeSlave();
        closeMaster();
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return path_; }
    int master() const { return master_; }
    // The test's own descriptor on the slave, -1 once closed; it sees the line's input queue.
    int slave() const { return slave_; }

    void write(std::string_view bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                throw std::runtime_error("write to pty master failed");
            }
            done += static_cast<std::size_t>(n);
        }
        ::tcdrain(master_);
    }
    // The line's output speed as the program set it (the two ends of a pseudo-terminal share
    // their settings).
    speed_t lineSpeed() const {
        termios line{};
        ::tcgetattr(master_, &line);
        return ::cfgetospeed(&line);
    }
    // Makes the line raw, so that bytes written before the program has set it up pass unchanged
    // (a new pseudo-terminal would echo them back, as if the program had written them).
    void makeRaw() const {
        termios raw{};
        ::tcgetattr(master_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master_, TCSANOW, &raw);
    }
    // Writes `bytes` again and again, waiting up to 1.5 s after each, until `published` holds
    // or `attempts` writes went unanswered; whether it held. For frames a reader may miss (a
    // tick's read that begins inside one, a live reader's first frame that only ends a line).
    template <typename Condition>
    bool writeUntil(std::string_view bytes, Condition published, int attempts) const {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            write(bytes);
            if (waitUntil(published, std::chrono::milliseconds(1500))) {
                return true;
            }
        }
        return false;
    }
    // What the program has written to the line and the test has not read yet; "" for nothing.
    std::string writtenByProgram() const {
        std::string written;
        pollfd line{master_, POLLIN, 0};
        char block[256];
        while (::poll(&line, 1, 0) > 0 && (line.revents & POLLIN) != 0) {
            const ssize_t count = ::read(master_, block, sizeof block);
            if (count <= 0) {
                break;
            }
            written.append(block, static_cast<std::size_t>(count));
        }
        return written;
    }
    void closeSlave() {
        if (slave_ >= 0) {
            ::close(slave_);
            slave_ = -1;
        }
    }
    // Hangs the line up: the slave side then fails reads with EIO.
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace tolvek::test
