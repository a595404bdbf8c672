// --live in the Windows program under Wine: a frame written on COM1 right after a tick is in
// C:\Peso.txt before the next tick has begun. Each tick begins by opening
// C:\ConfigPorta.txt, which the test sees through inotify on the Linux file; the arrival
// path never opens it.

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e_win32/wine_session.h"

namespace tolvek::e2e {
namespace {

// Opens and read-only closes of one file, as inotify reports them.
class FileOpens {
  public:
    explicit FileOpens(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
            throw std::runtime_error("inotify on " + path + " failed");
        }
    }
    ~FileOpens() { ::close(fd_); }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Takes the events that came since the last call; adds them to the counts.
    void take() {
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                closes += (event->mask & IN_CLOSE_NOWRITE) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int opens = 0;
    int closes = 0;

  private:
    int fd_;
};

TEST(WindowsLiveMode, AFrameWrittenAfterATickIsPublishedBeforeTheNextTickBegins) {
    WineSession wine;
    const std::string config = wine.driveC().file("ConfigPorta.txt");
    writeBytes(config, "mode:com1,4800,n,8,1\r\n");
    FileOpens configReads(config);
    const auto program = wine.start({"--live"});
    ASSERT_TRUE(waitUntil([&] { return readBytes(wine.driveC().file("Peso.txt")) == "\r\n"; },
                          kFewTicks))
        << wine.log();  // a tick has opened the port

    wine.com1().write("\r\nE000100\r\n");  // the line's first frame, after its first line end
    ASSERT_TRUE(
        waitUntil([&] { return readBytes(wine.driveC().file("Peso.txt")) == "000100"; }, kFewTicks))
        << wine.log();

    // A tick has just read the configuration: the frame goes out now, a second before the next.
    configReads.take();
    const int closesBefore = configReads.closes;
    ASSERT_TRUE(waitUntil(
        [&] {
            configReads.take();
            return configReads.closes > closesBefore;
        },
        kFewTicks));
    configReads.take();
    const int opensAfterTheTick = configReads.opens;
    wine.com1().write("E000321\r\n");
    ASSERT_TRUE(
        waitUntil([&] { return readBytes(wine.driveC().file("Peso.txt")) == "000321"; }, kFewTicks))
        << wine.log();
    configReads.take();
    EXPECT_EQ(configReads.opens, opensAfterTheTick) << "the next tick came first";
}

}  // namespace
}  // namespace tolvek::e2e
