#include "app/timer.h"

#include <utility>

namespace tolvek {

TTimer::~TTimer() {
    if (driver_ != nullptr) {
        driver_->stopTicks();
    }
}

void TTimer::setInterval(int ms) {
    if (ms != interval_) {
        interval_ = ms;
        update();
    }
}

void TTimer::setEnabled(bool value) {
    if (value != enabled_) {
        enabled_ = value;
        update();
    }
}

void TTimer::setOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    update();
}

void TTimer::Tick() const {
    if (enabled_ && onTimer_) {
        onTimer_();
    }
}

// The driver ticks only while the timer is enabled, has a handler and a positive interval.
void TTimer::update() {
    if (driver_ == nullptr) {
        return;
    }
    if (enabled_ && onTimer_ && interval_ > 0) {
        driver_->startTicks(interval_);
    } else {
        driver_->stopTicks();
    }
}

}  // namespace tolvek
