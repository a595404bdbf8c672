#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a byte on a pipe, so that an event loop can watch the
// pipe's read end and end the program the same way as closing its window: the handler only
// writes that byte, so whatever the program was doing (a save included) finishes first.
// SIGPIPE is ignored meanwhile: a write to a closed pipe (standard error whose reader has
// gone) fails with EPIPE instead of ending the program. One instance at a time. Destroying
// it stops the bytes but leaves the handler in place for the rest of the process's life: once
// the end has begun, a further ending signal is absorbed instead of cutting the end short with
// the default action (a handler, unlike an ignored signal, does not pass on to a program
// started with exec).

#include "platform/posix/unique_fd_posix.h"

namespace tolvek {

// Writes to a pipe nobody reads fail with EPIPE instead of ending the program. Called first
// thing, so that it holds before the window framework starts and may print warnings.
void ignoreBrokenPipes();

class TerminationSignals {
  public:
    // Failure naming the call when the pipe or a handler cannot be set up; nothing stays set.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Becomes readable once an ending signal has come.
    int readFd() const { return readFd_.get(); }
    // Takes the bytes written so far.
    void drain() const;

  private:
    UniqueFd readFd_;
    UniqueFd writeFd_;
};

}  // namespace tolvek
