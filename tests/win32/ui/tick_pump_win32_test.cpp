#include "ui/win32/tick_pump_win32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/win32/box_presenter_win32.h"
#include "win32/ui/loop_steps_win32.h"

namespace tolvek {
namespace {

// Runs this thread's messages until `done` is set.
void runMessagesUntil(const bool& done) {
    MSG message{};
    while (!done && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

// A tick whose cycle opens a box gets further ticks delivered inside the box's modal loop:
// each runs nested, one deeper than the last, opening the next box on top (message dialogs
// and error boxes in turn). The innermost ends them all without an answer.
TEST(TickPump, TicksRunNestedInsideTheBoxesModalLoops) {
    Win32BoxPresenter boxes;
    int depth = 0;
    int deepest = 0;
    bool done = false;
    TickPump* pumpPtr = nullptr;
    TickPump pump([&] {
        ++depth;
        deepest = std::max(deepest, depth);
        EXPECT_FALSE(pumpPtr->pending());
        if (depth < 5) {
            if (depth % 2 == 1) {
                boxes.showMessageDialog("nested " + std::to_string(depth));
            } else {
                boxes.showErrorBox("nested " + std::to_string(depth));
            }
        } else {
            EXPECT_EQ(boxes.openBoxes().size(), 4u);
            pumpPtr->stopTicks();
            boxes.closeAllBoxes();
        }
        --depth;
        done = depth == 0;
    });
    pumpPtr = &pump;
    const test::LoopSteps deadline([] { return false; },
                                   [&] {
                                       pump.stopTicks();
                                       boxes.closeAllBoxes();
                                       done = true;
                                   });
    pump.startTicks(5);
    runMessagesUntil(done);
    EXPECT_EQ(deepest, 5);
    EXPECT_TRUE(boxes.openBoxes().empty());
    EXPECT_FALSE(pump.running());
}

// However many timer messages come while the thread is busy, one tick is pending and one
// delivery is posted; stopping drops it.
TEST(TickPump, AtMostOneTickIsPendingAndStoppingDropsIt) {
    int ticks = 0;
    TickPump pump([&] { ++ticks; });
    pump.startTicks(5);
    EXPECT_TRUE(pump.running());
    EXPECT_EQ(pump.interval(), 5);

    // The thread is busy: only the timer's own messages are taken, five of them.
    int timerMessages = 0;
    MSG message{};
    while (timerMessages < 5 && ::GetMessageA(&message, pump.window(), WM_TIMER, WM_TIMER) > 0) {
        ::DispatchMessageA(&message);
        ++timerMessages;
    }
    EXPECT_TRUE(pump.pending());
    int deliveries = 0;
    while (::PeekMessageA(&message, pump.window(), kDeliverTickMessage, kDeliverTickMessage,
                          PM_REMOVE)) {
        ++deliveries;
        ::DispatchMessageA(&message);
    }
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(pump.pending());

    // A tick that falls due and is posted, then the pump stops before it is delivered.
    while (!pump.pending() && ::GetMessageA(&message, pump.window(), WM_TIMER, WM_TIMER) > 0) {
        ::DispatchMessageA(&message);
    }
    pump.stopTicks();
    EXPECT_FALSE(pump.running());
    while (::PeekMessageA(&message, pump.window(), kDeliverTickMessage, kDeliverTickMessage,
                          PM_REMOVE)) {
        ::DispatchMessageA(&message);
    }
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace tolvek
