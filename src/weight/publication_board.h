#pragma once
// The publications and port state the HTTP service shows, handed over from the tick's thread
// to the service's I/O thread.
//
// The tick's side (PublicationListener): each call takes the lock, copies a small value into
// storage made at construction (a slot of a ring of the latest publications, or the port
// state), releases the lock and, unless a wake-up is already pending, calls `wake` (which posts
// to the I/O thread). It never waits for the I/O thread, allocates nothing and never throws.
//
// The I/O side: wakeTaken() clears the pending mark first, then read() copies out what changed,
// so a publication made meanwhile wakes it again.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weight/publication_listener.h"

namespace tolvek {

// One save of the weight file.
struct PublicationRecord {
    std::uint64_t sequence = 0;  // 1 for the first publication of the run
    char status = '-';
    std::string saved;
    bool isWeight = false;
    std::chrono::system_clock::time_point time;
};

// The configured port as the last tick left it.
struct PortRecord {
    std::string name;
    bool open = false;
    bool checked = false;      // a tick has reported it
    std::uint64_t change = 0;  // counts the changes of name or state
};

struct BoardView {
    std::vector<PublicationRecord> newer;  // oldest first; at most the ring's size
    std::optional<PublicationRecord> last;
    PortRecord port;
};

class PublicationBoard final : public PublicationListener {
  public:
    using Wake = std::function<void()>;

    // `history`: how many publications are kept for the I/O side to send one event each, should
    // several come between two of its turns.
    explicit PublicationBoard(std::size_t history = 64);

    // Set before the listener is handed out; called on the tick's thread.
    void setWake(Wake wake) { wake_ = std::move(wake); }

    void published(const PublishedWeight& publication) noexcept override;
    void portChecked(std::string_view portName, bool open) noexcept override;

    void wakeTaken() { wakePending_.store(false); }
    // The publications after `afterSequence` (at most the history's size), the last publication
    // and the port state. The lock is held while they are copied: for as many records as are
    // newer, never more than the history.
    BoardView read(std::uint64_t afterSequence) const;
    // The last publication and the port state alone: one record copied, whatever the history.
    BoardView readNewest() const;

  private:
    void wakeOnce() noexcept;

    // A weight is six bytes and the dash text eleven; a longer content is cut to this.
    static constexpr std::size_t kSavedCapacity = 32;

    mutable std::mutex mutex_;
    std::vector<PublicationRecord> ring_;  // slot: sequence % size
    std::uint64_t sequence_ = 0;
    PortRecord port_;
    std::atomic<bool> wakePending_{false};
    Wake wake_;
};

}  // namespace tolvek
