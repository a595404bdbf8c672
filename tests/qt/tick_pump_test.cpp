#include "ui/qt/tick_pump.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "support/qt_app.h"

namespace tolvek {
namespace {

// A tick whose cycle waits in an event loop of its own, as a box does, gets further ticks
// delivered inside that loop: each runs nested, one deeper than the last.
TEST(TickPump, TicksRunNestedInsideAWaitingCycle) {
    test::qtApplication();
    int depth = 0;
    int deepest = 0;
    std::vector<QEventLoop*> waiting;  // outermost first
    TickPump* pumpPtr = nullptr;
    TickPump pump([&] {
        ++depth;
        deepest = std::max(deepest, depth);
        EXPECT_FALSE(pumpPtr->pending());
        if (depth < 4) {
            QEventLoop wait;
            waiting.push_back(&wait);
            wait.exec();  // left only when the innermost tick ends every wait
            waiting.pop_back();
        } else {
            pumpPtr->stopTicks();
            for (QEventLoop* loop : waiting) {
                loop->exit();
            }
        }
        --depth;
    });
    pumpPtr = &pump;
    QEventLoop loop;
    waiting.push_back(&loop);
    QTimer::singleShot(10000, &loop, [&] {
        ADD_FAILURE() << "deadline passed";
        loop.exit();
    });
    pump.startTicks(5);
    loop.exec();
    EXPECT_EQ(deepest, 4);
    EXPECT_FALSE(pump.running());
}

}  // namespace
}  // namespace tolvek
