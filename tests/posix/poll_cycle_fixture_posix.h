#pragma once
// The form without a window, for tests of whole poll cycles: real configuration and weight
// files in a temporary folder, COM1 and COM2 mapped to real pseudo-terminals, and a backend
// that counts every call reaching a device.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/tolvek1s_form.h"
#include "base/failure.h"
#include "platform/os_text_files.h"
#include "platform/posix/line_request_posix.h"
#include "platform/serial_backend.h"
#include "support/counting_serial_backend.h"
#include "support/device_is_free.h"
#include "support/headless_host.h"
#include "support/pty_pair.h"
#include "support/pty_watch.h"
#include "support/temp_dir.h"

namespace tolvek::test {

// The bit rate and the two-stop-bits flag the slave's line has now (read through the master).
inline std::uint32_t lineRateOf(const PtyPair& pty) {
    LineRequest line;
    EXPECT_EQ(getLine(pty.master(), line), 0);
    return line.rate;
}
inline bool twoStopBitsOn(const PtyPair& pty) {
    termios line{};
    EXPECT_EQ(::tcgetattr(pty.master(), &line), 0);
    return (line.c_cflag & CSTOPB) != 0;
}

class PollCycle : public ::testing::Test {
  protected:
    explicit PollCycle(std::string com1Device = {})
        : serial(createSerialBackend({{"COM1", com1Device.empty() ? pty.slavePath() : com1Device},
                                      {"COM2", pty2.slavePath()}})) {}

    void configure(const std::string& line) { writeBytes(files.configPath, line + "\r\n"); }
    bool weightFileExists() const { return std::filesystem::exists(files.weightPath); }
    // The message of the failure that left the tick, or "" when it returned.
    std::string failureOfTick() {
        try {
            form.Timer1Timer();
        } catch (const Failure& failure) {
            return failure.message();
        }
        return {};
    }
    // As above, with the failure's kind and, for an input/output failure, its code:
    // "EInOutError 5: File access denied".
    std::string outcomeOfTick() {
        try {
            form.Timer1Timer();
        } catch (const EInOutError& failure) {
            return failure.kindName() + " " + std::to_string(failure.code()) + ": " +
                   failure.message();
        } catch (const Failure& failure) {
            return failure.kindName() + ": " + failure.message();
        }
        return {};
    }
    // Writes to the scale's side of COM1 and waits until the line holds it.
    void send(const std::string& bytes) {
        const int before = watch.queued();
        pty.write(bytes);
        ASSERT_TRUE(watch.waitQueued(before + static_cast<int>(bytes.size())));
    }

    TempDir dir;
    PtyPair pty;
    PtyPair pty2;
    PtyWatch watch{pty.slavePath()};
    PtyWatch watch2{pty2.slavePath()};
    CountingBackend serial;
    HeadlessHost host;
    FormFiles files = FormFiles::inFolder(dir.path().string());
    const OsTextFiles osFiles;
    TTolvek1s form{host, serial, osFiles, files};
};

}  // namespace tolvek::test
