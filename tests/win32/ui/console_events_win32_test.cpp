#include "platform/win32/console_events_win32.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/win32/unique_window_win32.h"

namespace tolvek {
namespace {

constexpr UINT kEndMessage = WM_APP + 7;

UniqueWindow messageWindow() {
    return UniqueWindow(::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          ::GetModuleHandleA(nullptr), nullptr));
}

bool takeEndMessage(HWND window) {
    MSG message{};
    return ::PeekMessageA(&message, window, kEndMessage, kEndMessage, PM_REMOVE) != FALSE;
}

TEST(ConsoleEvents, CtrlCAndCtrlBreakPostTheEndMessage) {
    const UniqueWindow window = messageWindow();
    ASSERT_NE(window.get(), nullptr);
    const ConsoleEvents events(window.get(), kEndMessage);
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_TRUE(ConsoleEvents::handler()(event)) << event;
        EXPECT_TRUE(takeEndMessage(window.get())) << event;
    }
}

// After the console closes, logging off or shutting down, the system ends the process when
// the handler returns: the handler posts, then waits until the program's ending is done.
TEST(ConsoleEvents, ClosingWaitsUntilTheEndingIsDone) {
    for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        const UniqueWindow window = messageWindow();
        auto events = std::make_unique<ConsoleEvents>(window.get(), kEndMessage);
        bool handled = false;
        std::thread system([&] { handled = ConsoleEvents::handler()(event); });
        MSG message{};
        ASSERT_GT(::GetMessageA(&message, window.get(), kEndMessage, kEndMessage), 0) << event;
        events.reset();  // the ending is done
        system.join();
        EXPECT_TRUE(handled) << event;
    }
}

// Once the ending is done, a Ctrl+C or Ctrl+Break while the process exits is absorbed: the
// system's default would end the process with another exit code than 0.
TEST(ConsoleEvents, RequestsAfterTheEndingAreAbsorbed) {
    const UniqueWindow window = messageWindow();
    { const ConsoleEvents events(window.get(), kEndMessage); }
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_TRUE(ConsoleEvents::handler()(event)) << event;
        EXPECT_FALSE(takeEndMessage(window.get())) << event;
    }
}

}  // namespace
}  // namespace tolvek
