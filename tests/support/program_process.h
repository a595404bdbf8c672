/*
 * The constructor forks, points the child's standard output and error at two files in the output
 * folder and executes the binary, while the parent keeps the pid. A child can be collected just
 * once, so wait and running share exited_ and status_: whichever sees the end first stores it for
 * later calls. The destructor kills and collects a child that neither has seen end.
 */
#pragma once
// Runs the real program binary as a child process, its standard output and error going to
// files, so that a test can watch what it does, signal it and collect its exit code.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek::test {

class ProgramProcess {
  public:
    ProgramProcess(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& outputDir)
        : stdoutPath_(outputDir + "/stdout.txt"), stderrPath_(outputDir + "/stderr.txt") {
        std::vector<std::string> argv{binary};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            const int out = ::open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
                ::_exit(127);
            }
            // execv wants an array of mutable pointers ending in null. They point into argv's own
            // strings, so argv must stay untouched until the call.
            std::vector<char*> raw;
            for (std::string& arg : argv) {
                raw.push_back(arg.data());
            }
            raw.push_back(nullptr);
            ::execv(binary.c_str(), raw.data());
            ::_exit(127);
        }
    }
    ~ProgramProcess() {
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    void signal(int number) const { ::kill(pid_, number); }

    // The exit code, -1 when it ended by a signal or did not end before the deadline.
    int wait(std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        int status = 0;
        const bool ended = waitUntil(
            [&] {
                // WNOHANG gives 0 while the child still runs, so each probe returns at once.
                // Testing exited_ first matters: once the child is collected, its pid may belong
                // to another process.
                if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                    exited_ = true;
                    status_ = status;
                }
                return exited_;
            },
            deadline);
        if (!ended) {
            return -1;
        }
        // An exit status of 3 gives 3, a child ended by SIGKILL gives -1, and 127 can mean that
        // the redirection or execv failed.
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    bool running() {
        int status = 0;
        if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return !exited_;
    }

    std::string standardOutput() const { return readBytes(stdoutPath_); }
    std::string standardError() const { return readBytes(stderrPath_); }

  private:
    std::string stdoutPath_;
    std::string stderrPath_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace tolvek::test
