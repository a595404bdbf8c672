/*
 * Passes records between threads through a fixed ring and one port state, both guarded by mutex_.
 * The writers change them under the lock and call wakeOnce after releasing it; the readers return
 * copies. Sequence numbers let a reader ask only for what it has not yet seen.
 */
#include "weight/publication_board.h"

#include <algorithm>
#include <utility>

namespace tolvek {

// At least one slot is needed, since slots are found by a remainder of the ring's size.
PublicationBoard::PublicationBoard(std::size_t history) : ring_(std::max<std::size_t>(history, 1)) {
    for (PublicationRecord& slot : ring_) {
        slot.saved.reserve(kSavedCapacity);
    }
    port_.name.reserve(kSavedCapacity);
}

void PublicationBoard::published(const PublishedWeight& publication) noexcept {
    {
        const std::lock_guard lock(mutex_);
        ++sequence_;
        // With 64 slots, publication 65 lands in slot 1 and overwrites publication 1.
        PublicationRecord& slot = ring_[sequence_ % ring_.size()];
        slot.sequence = sequence_;
        slot.status = publication.status;
        // Within the reserved capacity: no allocation.
        slot.saved.assign(publication.saved.substr(0, kSavedCapacity));
        slot.isWeight = publication.isWeight;
        slot.time = publication.time;
    }
    wakeOnce();
}

void PublicationBoard::portChecked(std::string_view portName, bool open) noexcept {
    // Cut before the comparison: the stored name is cut too, so a longer one would otherwise look
    // changed at every tick.
    const std::string_view name = portName.substr(0, kSavedCapacity);
    {
        const std::lock_guard lock(mutex_);
        if (port_.checked && port_.open == open && port_.name == name) {
            return;
        }
        port_.name.assign(name);
        port_.open = open;
        port_.checked = true;
        ++port_.change;
    }
    wakeOnce();
}

void PublicationBoard::wakeOnce() noexcept {
    // exchange returns the old mark, so only the call that turns it from false to true wakes the
    // reader.
    if (wake_ && !wakePending_.exchange(true)) {
        try {
            wake_();
        } catch (...) {
            // A wake-up that cannot be posted is lost; the next publication posts again.
            wakePending_.store(false);
        }
    }
}

BoardView PublicationBoard::read(std::uint64_t afterSequence) const {
    BoardView view;
    const std::lock_guard lock(mutex_);
    view.port = port_;
    if (sequence_ == 0) {
        return view;
    }
    view.last = ring_[sequence_ % ring_.size()];
    if (afterSequence >= sequence_) {
        return view;  // nothing newer (and no wrap past the last sequence)
    }
    const std::uint64_t kept = std::min<std::uint64_t>(sequence_, ring_.size());
    // With 64 slots, sequence_ 100 and afterSequence 10, first is the larger of 11 and 37: 37 to
    // 100 are copied, and 11 to 36 are already overwritten.
    const std::uint64_t first = std::max(afterSequence + 1, sequence_ - kept + 1);
    view.newer.reserve(static_cast<std::size_t>(sequence_ - first + 1));
    for (std::uint64_t sequence = first; sequence <= sequence_; ++sequence) {
        view.newer.push_back(ring_[sequence % ring_.size()]);
    }
    return view;
}

BoardView PublicationBoard::readNewest() const {
    BoardView view;
    const std::lock_guard lock(mutex_);
    view.port = port_;
    if (sequence_ != 0) {
        view.last = ring_[sequence_ % ring_.size()];
    }
    return view;
}

}  // namespace tolvek
