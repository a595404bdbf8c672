// The live watch on Qt rests after each arrival: a line streaming without pause wakes it at
// most once per rest, each wake-up takes everything that came meanwhile, and what arrives
// after the stream stops is still handled.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/pty_pair.h"
#include "support/qt_app.h"
#include "ui/qt/port_notifier.h"

namespace tolvek {
namespace {

using Clock = std::chrono::steady_clock;

TEST(PortNotifierTest, AStreamingLineWakesItAtMostOncePerRestAndTheLastBytesStillArrive) {
    test::qtApplication();
    test::PtyPair pty;
    termios raw{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &raw), 0);
    ASSERT_EQ(::fcntl(pty.slave(), F_SETFL, ::fcntl(pty.slave(), F_GETFL) | O_NONBLOCK), 0);

    int wakeUps = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    std::string received;
    QEventLoop loop;
    PortNotifier notifier([&] {
        last = Clock::now();
        if (wakeUps++ == 0) {
            first = last;
        }
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pty.slave(), buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
        if (received.ends_with("E999999\r\n")) {
            loop.quit();
        }
    });
    notifier.watch(pty.slave());

    std::atomic<bool> streaming{true};
    std::thread scale([&] {
        const std::string frame = "E000111\r\n";
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(600);
        while (Clock::now() < end) {
            ASSERT_EQ(::write(pty.master(), frame.data(), frame.size()),
                      static_cast<ssize_t>(frame.size()));
        }
        streaming = false;
        pty.write("E999999\r\n");
    });
    QTimer::singleShot(20000, &loop, [&] {
        ADD_FAILURE() << "the last frame was not handled";
        loop.quit();
    });
    loop.exec();
    scale.join();
    notifier.unwatch();

    EXPECT_FALSE(streaming);
    EXPECT_TRUE(received.ends_with("E999999\r\n"));
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(last - first);
    EXPECT_LE(wakeUps, span / kArrivalRest + 1)
        << wakeUps << " wake-ups in " << span.count() << " ms";
    EXPECT_GT(wakeUps, 1);
}

}  // namespace
}  // namespace tolvek
