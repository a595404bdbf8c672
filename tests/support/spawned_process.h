#pragma once
// A program started for end-to-end tests (the real program, the scale simulator, an X
// server; found on PATH unless given as a path) with its own arguments and extra
// environment. Its standard output can be read line by line through a pipe; otherwise
// standard output and error go to a file (or nowhere).
// Waiting always has a deadline. A child still running at destruction is killed and reaped.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/wait_until.h"

extern char** environ;

namespace tolvek::test {

struct LaunchPlan {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    bool readStdout = false;  // stdout through a pipe, read with readLine()
    std::string outputPath;   // stderr (and stdout unless piped); empty: /dev/null
};

class SpawnedProcess {
  public:
    explicit SpawnedProcess(const LaunchPlan& plan) {
        int pipeFds[2] = {-1, -1};
        if (plan.readStdout && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
        }
        const std::string output = plan.outputPath.empty() ? "/dev/null" : plan.outputPath;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        if (plan.readStdout) {
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        } else {
            posix_spawn_file_actions_adddup2(&actions, 2, 1);
        }
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

        std::vector<std::string> argStrings{plan.program};
        argStrings.insert(argStrings.end(), plan.args.begin(), plan.args.end());
        std::vector<std::string> envStrings = environmentWith(plan.env);
        std::vector<char*> argv = pointersTo(argStrings);
        std::vector<char*> envp = pointersTo(envStrings);

        const int error = ::posix_spawnp(&pid_, plan.program.c_str(), &actions, nullptr,
                                         argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (plan.readStdout) {
            ::close(pipeFds[1]);
            stdout_ = pipeFds[0];
        }
        if (error != 0) {
            if (stdout_ >= 0) {
                ::close(stdout_);
            }
            throw std::runtime_error("posix_spawnp " + plan.program + ": " + std::strerror(error));
        }
    }
    ~SpawnedProcess() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
        if (stdout_ >= 0) {
            ::close(stdout_);
        }
    }
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of standard output, without its line end; nullopt at the deadline or end.
    std::optional<std::string> readLine(
        std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (true) {
            if (const std::size_t newline = pending_.find('\n'); newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (stdout_ < 0 || left.count() <= 0) {
                return std::nullopt;
            }
            pollfd ready{stdout_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char buffer[512];
            const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Everything it writes on standard output until it closes it, lines ended by '\n'.
    std::string readAll(std::chrono::milliseconds deadlinePerLine = std::chrono::seconds(10)) {
        std::string all;
        while (const auto line = readLine(deadlinePerLine)) {
            all += *line + '\n';
        }
        return all;
    }

    void signal(int number) const {
        if (!status_) {
            ::kill(pid_, number);
        }
    }

    bool running() {
        poll();
        return !status_;
    }

    // The wait status once the child has ended; nullopt if it is still running at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        waitUntil([this] { return !running(); }, deadline);
        return status_;
    }

    // Exit code of a child that ended by itself; -1 while running or when a signal killed it.
    int exitCode() {
        poll();
        return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }

  private:
    void poll() {
        if (status_) {
            return;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        }
    }

    static std::vector<std::string> environmentWith(
        const std::vector<std::pair<std::string, std::string>>& extra) {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool replaced = false;
            for (const auto& [key, value] : extra) {
                replaced = replaced || text.starts_with(key + "=");
            }
            if (!replaced) {
                entries.push_back(text);
            }
        }
        for (const auto& [key, value] : extra) {
            entries.push_back(key + "=" + value);
        }
        return entries;
    }

    static std::vector<char*> pointersTo(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (std::string& s : strings) {
            pointers.push_back(s.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace tolvek::test
