// The live watch on Win32 rests after each arrival: an event set without pause (a line
// streaming) is handled at most once per rest, and a setting after the stream stops is still
// handled.

#include "ui/win32/port_arrivals_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/unique_handle_win32.h"
#include "win32/ui/loop_steps_win32.h"

namespace tolvek {
namespace {

using Clock = std::chrono::steady_clock;

TEST(PortArrivals, AnEventSetWithoutPauseIsHandledAtMostOncePerRestAndTheLastStillIs) {
    const UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_NE(event.get(), nullptr);
    std::atomic<bool> streaming{true};
    bool lastHandled = false;
    int arrivals = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    PortArrivals watch([&] {
        // As a device's read does: reset the event, then see whether more is to come.
        ::ResetEvent(event.get());
        last = Clock::now();
        if (arrivals++ == 0) {
            first = last;
        }
        lastHandled = !streaming;
    });
    watch.watch(reinterpret_cast<std::intptr_t>(event.get()));

    std::thread scale([&] {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(600);
        while (Clock::now() < end) {
            ::SetEvent(event.get());
            std::this_thread::yield();
        }
        streaming = false;
        ::SetEvent(event.get());
    });
    bool ended = false;
    const test::LoopSteps steps([&] { return lastHandled; }, [&] { ended = true; });
    MSG message{};
    while (!lastHandled && !ended && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    scale.join();
    watch.unwatch();

    EXPECT_TRUE(lastHandled);
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(last - first);
    EXPECT_LE(arrivals, span / kArrivalRest + 1)
        << arrivals << " arrivals in " << span.count() << " ms";
    EXPECT_GT(arrivals, 1);
}

}  // namespace
}  // namespace tolvek
