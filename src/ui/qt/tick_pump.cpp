#include "ui/qt/tick_pump.h"

#include <utility>

namespace tolvek {

TickPump::TickPump(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    // Coarse (up to 5 % early or late): Qt fires it together with the caret's blink, so a
    // tick costs no wake-up of its own.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &TickPump::timedOut);
}

void TickPump::startTicks(int intervalMs) {
    timer_.start(intervalMs);
}

void TickPump::stopTicks() {
    timer_.stop();
    pending_ = false;
}

void TickPump::timedOut() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(this, &TickPump::deliver, Qt::QueuedConnection);
}

void TickPump::deliver() {
    if (!pending_) {
        return;  // stopped since it was posted
    }
    pending_ = false;
    onTick_();
}

}  // namespace tolvek
