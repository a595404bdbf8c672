/*
 * Compares the clock's reading with the one taken at the last frame; a silence of exactly after_
 * is already due.
 */
#include "weight/dash_timer.h"

#include <utility>

namespace tolvek {

// now_ is declared before lastFrame_, so the clock is in place when the last initialiser calls it.
DashTimer::DashTimer(std::chrono::seconds after, Clock now)
    : after_(after), now_(std::move(now)), lastFrame_(now_()) {}

void DashTimer::frameArrived() {
    lastFrame_ = now_();
    dashSaved_ = false;
}

bool DashTimer::due() const {
    return !dashSaved_ && now_() - lastFrame_ >= after_;
}

}  // namespace tolvek
