#include "platform/win32/console_events_win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace tolvek {
namespace {

bool isSet(HANDLE event) {
    return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

TEST(ConsoleEvents, CtrlCAndCtrlBreakSetTheRequestUntilItIsTaken) {
    const ConsoleEvents events;
    EXPECT_FALSE(isSet(events.requested()));
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_TRUE(ConsoleEvents::handler()(event)) << event;
        EXPECT_TRUE(isSet(events.requested())) << event;
        events.take();
        EXPECT_FALSE(isSet(events.requested())) << event;
    }
}

// After the console closes, logging off or shutting down, the system ends the process when
// the handler returns: the handler sets the request, then waits until the program's ending is
// done.
TEST(ConsoleEvents, ClosingWaitsUntilTheEndingIsDone) {
    for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        auto events = std::make_unique<ConsoleEvents>();
        bool handled = false;
        std::thread system([&] { handled = ConsoleEvents::handler()(event); });
        ASSERT_EQ(::WaitForSingleObject(events->requested(), 10000), WAIT_OBJECT_0) << event;
        events.reset();  // the ending is done
        system.join();
        EXPECT_TRUE(handled) << event;
    }
}

// Once the ending is done, a Ctrl+C or Ctrl+Break while the process exits is absorbed: the
// system's default would end the process with another exit code than 0.
TEST(ConsoleEvents, RequestsAfterTheEndingAreAbsorbed) {
    HANDLE requested = nullptr;
    {
        const ConsoleEvents events;
        requested = events.requested();
    }
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_TRUE(ConsoleEvents::handler()(event)) << event;
        EXPECT_FALSE(isSet(requested)) << event;
    }
}

}  // namespace
}  // namespace tolvek
