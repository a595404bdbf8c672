/*
 * Starts a browser as a child process and exchanges JSON messages with it over two pipes, one for
 * each direction. The constructor forks, opens the page and attaches to it, keeping the session id
 * that evaluate() then sends with its commands. Commands run one at a time: command() writes a
 * message, then reads until the reply with its id arrives, for at most about 30 seconds. JSON is
 * built and searched as plain text, without a parser.
 */
#pragma once
// Debian's chromium, headless, driven through the DevTools protocol over its pipe
// (--remote-debugging-pipe: commands on descriptor 3, replies on descriptor 4, each message
// ending in a NUL byte). It opens a page and evaluates JavaScript in it, so a test can read
// what the page shows. A missing chromium is a failure with its reason, never a skip.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tolvek::test {

class HeadlessBrowser {
  public:
    static constexpr char kChromium[] = "/usr/bin/chromium";

    // Opens `url` in a new page.
    explicit HeadlessBrowser(const std::string& url) {
        // Checked before the fork, since a failed execl would show here only as a pipe that ended.
        if (!std::filesystem::exists(kChromium)) {
            throw std::runtime_error(std::string(kChromium) +
                                     " is missing: install Debian's chromium (scripts/setup does)");
        }
        int commands[2];
        int replies[2];
        if (::pipe(commands) != 0 || ::pipe(replies) != 0) {
            throw std::runtime_error("pipe failed");
        }
        const std::string profile = "--user-data-dir=" + profile_.path().string();
        const std::string log = profile_.file("chromium.log");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(commands[0], 3);
            ::dup2(replies[1], 4);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // The child inherits both pipes whole. Closing the spare copies leaves it just 3 and
            // 4, so chromium doesn't hold open the ends that belong to this process.
            for (int fd = 5; fd < 1024; ++fd) {
                ::close(fd);
            }
            ::execl(kChromium, kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                    "--remote-debugging-pipe", profile.c_str(), "about:blank",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(commands[0]);
        ::close(replies[1]);
        commands_ = commands[1];
        replies_ = replies[0];
        // These two commands address the browser itself and so carry no session. With flatten,
        // later messages to the page name their session in a top-level sessionId.
        const std::string target = command("Target.createTarget", "{\"url\":\"" + url + "\"}");
        const std::string targetId = stringField(target, "targetId");
        const std::string attached = command(
            "Target.attachToTarget", "{\"targetId\":\"" + targetId + "\",\"flatten\":true}");
        session_ = stringField(attached, "sessionId");
    }
    // waitpid reaps the killed child before the members, the profile folder among them, are
    // destroyed.
    ~HeadlessBrowser() {
        ::close(commands_);
        ::close(replies_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptors and kill the same process a second time.
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // The string `expression` evaluates to in the page ("" while it is no string yet).
    std::string evaluate(const std::string& expression) {
        std::string escaped;
        // Double quotes alone are escaped, so the expression must hold no backslash or line break.
        for (const char c : expression) {
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        }
        const std::string reply =
            command("Runtime.evaluate",
                    "{\"expression\":\"" + escaped + "\",\"returnByValue\":true}", session_);
        return reply.find("\"type\":\"string\"") == std::string::npos ? ""
                                                                      : stringField(reply, "value");
    }

  private:
    // Sends one command and returns its reply (events that come before it are passed over).
    std::string command(const std::string& method, const std::string& params,
                        const std::string& session = "") {
        const int id = ++lastId_;
        std::string message =
            "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (!session.empty()) {
            message += ",\"sessionId\":\"" + session + "\"";
        }
        message += "}";
        message.push_back('\0');
        if (::write(commands_, message.data(), message.size()) !=
            static_cast<ssize_t>(message.size())) {
            throw std::runtime_error("chromium took no command: " + method);
        }
        // The comma keeps id 1 from matching a reply to id 12. The id has to be the first field of
        // the reply.
        const std::string idKey = "{\"id\":" + std::to_string(id) + ",";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            // One read may bring several messages or part of one, so whole messages already in
            // pending_ are used up before more is read.
            const std::size_t nul = pending_.find('\0');
            if (nul != std::string::npos) {
                std::string reply = pending_.substr(0, nul);
                pending_.erase(0, nul + 1);
                if (reply.starts_with(idKey)) {
                    // A page's own text can't match here, because quotes inside a JSON string are
                    // preceded by a backslash.
                    if (reply.find("\"error\":") != std::string::npos) {
                        throw std::runtime_error(method + " failed: " + reply);
                    }
                    return reply;
                }
                continue;
            }
            // The short wait lets the loop check its deadline again while chromium is silent.
            pollfd ready{replies_, POLLIN, 0};
            if (::poll(&ready, 1, 200) > 0) {
                char block[4096];
                const ssize_t got = ::read(replies_, block, sizeof block);
                if (got <= 0) {
                    throw std::runtime_error("chromium ended: " + method);
                }
                pending_.append(block, static_cast<std::size_t>(got));
            }
        }
        throw std::runtime_error("chromium did not answer " + method);
    }

    // Returns the raw text up to the next double quote, with escapes left undecoded. For targetId
    // in {"targetId":"AB12"} the key is found at 1 and is 12 long, so the value runs from 13 to
    // the quote at 17.
    static std::string stringField(const std::string& json, const std::string& name) {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = json.find(key);
        if (at == std::string::npos) {
            throw std::runtime_error("no " + name + " in " + json);
        }
        return json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
    }

    TempDir profile_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int replies_ = -1;
    int lastId_ = 0;
    // Bytes read but not yet consumed; they outlast a call, so what follows a reply is kept for
    // the next command.
    std::string pending_;
    std::string session_;
};

}  // namespace tolvek::test
