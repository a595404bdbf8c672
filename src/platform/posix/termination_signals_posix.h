#pragma once
// Turns SIGTERM and SIGINT into a byte on a pipe, so that an event loop can watch the pipe's
// read end and end the program the same way as closing its window. One instance at a time;
// destroying it restores the previous handlers.

#include "platform/posix/unique_fd_posix.h"

namespace tolvek {

class TerminationSignals {
  public:
    // Failure naming the call when the pipe or a handler cannot be set up.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Becomes readable once a signal has come.
    int readFd() const { return readFd_.get(); }
    // Takes the bytes written so far.
    void drain() const;

  private:
    UniqueFd readFd_;
    UniqueFd writeFd_;
};

}  // namespace tolvek
