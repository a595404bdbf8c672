// The running copy on Qt: the event loop watches the raise channel, so a later start's request
// runs on the GUI thread and is answered; a copy that cannot serve says on standard error which
// call failed and why, and runs all the same.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "app/one_copy.h"
#include "platform/posix/folder_claim_posix.h"
#include "support/qt_app.h"
#include "support/wait_until.h"
#include "ui/qt/qt_window_layer.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;

// A folder key of this test process's own.
std::uint64_t freshKey() {
    static int made = 0;
    return folderKey("/running-copy-test/" + std::to_string(::getpid()) + "/" +
                     std::to_string(++made));
}

TEST(RunningCopyQt, ALaterStartIsAnsweredOnceTheGuiThreadHasRaised) {
    QCoreApplication& application = test::qtApplication();
    QtWindowLayer layer;
    const std::uint64_t key = freshKey();
    int raised = 0;
    bool onGuiThread = false;
    std::future<bool> asked;
    bool answeredBeforeRaise = false;
    std::ostringstream err;
    const std::unique_ptr<Hold> served = layer.serveRunningCopy(
        key,
        [&] {
            ++raised;
            onGuiThread = QThread::currentThread() == application.thread();
            answeredBeforeRaise = asked.wait_for(0s) == std::future_status::ready;
            return false;  // the program has ended: no window to raise
        },
        err);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(err.str(), "");

    asked = std::async(std::launch::async, [&] { return layer.raiseRunningCopy("tolvek1s", key); });
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return asked.wait_for(0s) == std::future_status::ready;
    }));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(onGuiThread);
    EXPECT_FALSE(answeredBeforeRaise);
}

TEST(RunningCopyQt, ACopyThatCannotServeSaysWhichCallFailedInOneLine) {
    test::qtApplication();
    QtWindowLayer layer;
    const std::uint64_t key = freshKey();
    std::ostringstream firstErr;
    const std::unique_ptr<Hold> first = layer.serveRunningCopy(
        key, [] { return true; }, firstErr);
    ASSERT_EQ(firstErr.str(), "");

    std::ostringstream err;
    const std::unique_ptr<Hold> second = layer.serveRunningCopy(
        key, [] { return true; }, err);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(err.str(), "tolvek1s: bind of the raise socket @" + localServerName(key) +
                             " failed: " + std::strerror(EADDRINUSE) + " (" +
                             std::to_string(EADDRINUSE) + ")\n");
}

}  // namespace
}  // namespace tolvek
