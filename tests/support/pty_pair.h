#pragma once
// A real pseudo-terminal pair for tests: write to the master as the scale would, and open
// the slave's path as the program's serial device.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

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
