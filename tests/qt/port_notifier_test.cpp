// The live watch on Qt rests after each arrival: a line streaming without pause wakes it at
// most once per rest, each wake-up takes everything that came meanwhile, a scale sending a
// little less often than the rest costs one wake-up a frame, and what arrives after the stream
// stops is still handled.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/pty_pair.h"
#include "support/qt_app.h"
#include "ui/qt/port_notifier.h"

namespace tolvek {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kLastFrame[] = "E999999\r\n";

// Waits that ended in this thread (its voluntary context switches): each is a wake-up.
long wakeUpsOfThisThread() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    ADD_FAILURE() << "no voluntary_ctxt_switches in /proc/thread-self/status";
    return 0;
}

// A pseudo-terminal whose slave the watch reads raw and without blocking, and a scale thread
// that writes `frame` every `every` (without pause for zero) for `streaming`, then the last
// frame.
class PortNotifierTest : public ::testing::Test {
  protected:
    PortNotifierTest() {
        test::qtApplication();
        termios raw{};
        EXPECT_EQ(::tcgetattr(pty.slave(), &raw), 0);
        ::cfmakeraw(&raw);
        EXPECT_EQ(::tcsetattr(pty.slave(), TCSANOW, &raw), 0);
        EXPECT_EQ(::fcntl(pty.slave(), F_SETFL, ::fcntl(pty.slave(), F_GETFL) | O_NONBLOCK), 0);
    }

    // Runs the watch on the scale's line until the last frame is handled.
    void run(Clock::duration every, Clock::duration streaming) {
        QEventLoop loop;
        PortNotifier notifier([&] {
            last = Clock::now();
            if (arrivals++ == 0) {
                first = last;
            }
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(pty.slave(), buffer, sizeof buffer)) > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
            }
            if (received.ends_with(kLastFrame)) {
                loop.quit();
            }
        });
        notifier.watch(pty.slave());
        std::thread scale([&] {
            const std::string frame = "E000111\r\n";
            const Clock::time_point end = Clock::now() + streaming;
            for (Clock::time_point next = Clock::now(); next < end && Clock::now() < end;
                 next += every) {
                std::this_thread::sleep_until(next);  // the scale's pace
                EXPECT_EQ(::write(pty.master(), frame.data(), frame.size()),
                          static_cast<ssize_t>(frame.size()));
            }
            pty.write(kLastFrame);
        });
        QTimer::singleShot(20000, &loop, [&] {
            ADD_FAILURE() << "the last frame was not handled";
            loop.quit();
        });
        const long before = wakeUpsOfThisThread();
        loop.exec();
        wakeUps = wakeUpsOfThisThread() - before;
        scale.join();
        notifier.unwatch();
    }

    milliseconds span() const { return std::chrono::duration_cast<milliseconds>(last - first); }

    test::PtyPair pty;
    std::string received;
    int arrivals = 0;
    long wakeUps = 0;
    Clock::time_point first{};
    Clock::time_point last{};
};

TEST_F(PortNotifierTest, AStreamingLineWakesItAtMostOncePerRestAndTheLastBytesStillArrive) {
    run(Clock::duration::zero(), milliseconds(600));
    EXPECT_TRUE(received.ends_with(kLastFrame));
    EXPECT_LE(arrivals, span() / kArrivalRest + 1)
        << arrivals << " arrivals in " << span().count() << " ms";
    EXPECT_GT(arrivals, 1);
}

// Frames 21 ms apart end just after each rest: the watch rests once more rather than waiting
// on the line, so the thread wakes about once a rest, not twice a frame.
TEST_F(PortNotifierTest, FramesALittleSlowerThanTheRestCostOneWakeUpEach) {
    run(milliseconds(21), milliseconds(630));
    EXPECT_TRUE(received.ends_with(kLastFrame));
    EXPECT_LE(wakeUps, span() / kArrivalRest + 4)
        << wakeUps << " wake-ups in " << span().count() << " ms";
}

}  // namespace
}  // namespace tolvek
