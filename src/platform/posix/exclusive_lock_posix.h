#pragma once
// Takes an exclusive advisory lock (flock) on an open file without ever waiting unbounded for
// it. The lock is flock(2)'s, not fcntl's: it is the one `flock -s FILE cat FILE` (util-linux),
// Python's fcntl.flock and C's flock take, so readers in any of them share it. A reader that
// holds the shared lock makes the lock wait; one that holds it longer than `budget` makes it
// fail instead of holding up the tick. The lock goes with the descriptor's close.

#include <chrono>

namespace tolvek {

struct LockWait {
    std::chrono::milliseconds budget;  // how long the lock is tried for after the first try
    std::chrono::milliseconds pause;   // between two tries
};

// Tens of milliseconds: a reader opens, reads and closes a weight in far less, and a tick stays
// short. A reader that reopens the file without pause holds the lock most of the time, so the
// tries come every millisecond.
inline constexpr LockWait kExclusiveLockWait{std::chrono::milliseconds(60),
                                             std::chrono::milliseconds(1)};

// Tries LOCK_EX | LOCK_NB on `fd` until it is taken or `wait.budget` has passed since the first
// try. Returns 0 once the lock is held, or the errno of flock's last refusal (EWOULDBLOCK while
// another holds the lock, or the error of a failing call).
int lockExclusiveWithin(int fd, const LockWait& wait = kExclusiveLockWait);

}  // namespace tolvek
