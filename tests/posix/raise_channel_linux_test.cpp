// The running copy's raise channel on real abstract sockets: a request runs raise and is
// answered, a killed server's name is served again, an ask with nobody serving gives up in
// time, another user can neither raise the window nor answer for it, and a client that stalls
// holds up nobody.
#include "platform/linux/raise_channel_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/posix/unique_fd_posix.h"
#include "support/child_process.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A name of this test process's own, so that no test meets another one's server.
std::string freshName() {
    static int made = 0;
    return "tolvek1s-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A plain client that checks nothing: connected to `name`, or invalid.
UniqueFd connectPlain(const std::string& name) {
    socklen_t length = 0;
    const sockaddr_un address = abstractAddress(name, length);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        return {};
    }
    return socket;
}

// What arrives on `socket` until its other end closes; "(open)" appended when it was still
// open after `wait`.
std::string readToEnd(int socket, std::chrono::milliseconds wait = 5s) {
    const Clock::time_point end = Clock::now() + wait;
    std::string got;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        pollfd watched{socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            return got + "(open)";
        }
        std::array<char, 64> block{};
        const ssize_t n = ::recv(socket, block.data(), block.size(), 0);
        if (n <= 0) {
            return got;
        }
        got.append(block.data(), static_cast<std::size_t>(n));
    }
}

// Serves `listener` on this thread as the window's event loop does, until `done` holds.
bool serveUntil(RaiseListener& listener, const std::function<void()>& raise,
                const std::function<bool()>& done) {
    return test::waitUntil([&] {
        pollfd watched{listener.watchFd(), POLLIN, 0};
        ::poll(&watched, 1, 5);
        listener.serveReady(raise);
        return done();
    });
}

template <typename T>
bool isReady(const std::future<T>& future) {
    return future.wait_for(0s) == std::future_status::ready;
}

// In a child made by runInChild: become another user than the test's, or end the child so
// that the test fails (never runs the case as the same user).
bool becameAnotherUser(uid_t testUser) {
    test::becomeUnprivileged();
    return ::getuid() != testUser && ::geteuid() != testUser;
}

// A child process that ends with the scope, killed if it still runs; 0 once reaped.
struct KilledAtEnd {
    pid_t pid;
    ~KilledAtEnd() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

TEST(RaiseChannel, EachRequestRunsRaiseAndIsAnsweredOnceItHasRun) {
    const std::string name = freshName();
    RaiseListener listener(name);
    for (int request = 1; request <= 2; ++request) {
        int raised = 0;
        bool answeredBeforeRaise = false;
        std::future<bool> asked = std::async(std::launch::async, [&] { return askToRaise(name); });
        serveUntil(
            listener,
            [&] {
                answeredBeforeRaise = isReady(asked);
                ++raised;
            },
            [&] { return isReady(asked); });
        EXPECT_TRUE(asked.get()) << "request " << request;
        EXPECT_EQ(raised, 1) << "request " << request;
        EXPECT_FALSE(answeredBeforeRaise);
    }
}

// What a client sends, and what it gets back.
struct Exchange {
    const char* name;
    std::string sent;
    std::string answer;  // before the server closes
    int raised;
};

class RaiseChannelExchange : public testing::TestWithParam<Exchange> {};

TEST_P(RaiseChannelExchange, OnlyTheRequestIsAnswered) {
    const Exchange& row = GetParam();
    const std::string name = freshName();
    RaiseListener listener(name);
    std::future<std::string> got = std::async(std::launch::async, [&] {
        const UniqueFd socket = connectPlain(name);
        if (!socket.valid() || ::send(socket.get(), row.sent.data(), row.sent.size(),
                                      MSG_NOSIGNAL) != static_cast<ssize_t>(row.sent.size())) {
            return std::string("(not sent)");
        }
        return readToEnd(socket.get());
    });
    int raised = 0;
    serveUntil(
        listener, [&] { ++raised; }, [&] { return isReady(got); });
    EXPECT_EQ(got.get(), row.answer);
    EXPECT_EQ(raised, row.raised);
}

INSTANTIATE_TEST_SUITE_P(Rows, RaiseChannelExchange,
                         testing::Values(Exchange{"Request", "raise\n", "raised\n", 1},
                                         Exchange{"OtherWords", "lower\n", "", 0},
                                         Exchange{"RequestWithMore", "raise now\n", "", 0},
                                         Exchange{"LineNeverEnds", "raise", "", 0}),
                         [](const testing::TestParamInfo<Exchange>& info) {
                             return std::string(info.param.name);
                         });

// A killed copy's name is free at once (an abstract name goes with its socket): the next copy
// serves it. While the name is held, a second server says which call failed and why.
TEST(RaiseChannel, AKilledServersNameIsServedAgain) {
    const std::string name = freshName();
    std::array<int, 2> ready{-1, -1};
    ASSERT_EQ(::pipe2(ready.data(), O_CLOEXEC), 0);
    const UniqueFd readyRead(ready[0]);
    UniqueFd readyWrite(ready[1]);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            const RaiseListener held(name);
            const char byte = 1;
            if (::write(readyWrite.get(), &byte, 1) == 1) {
                ::pause();
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    KilledAtEnd killed{pid};
    readyWrite.reset();
    char byte = 0;
    ASSERT_EQ(::read(readyRead.get(), &byte, 1), 1) << "the child could not serve";

    try {
        const RaiseListener second(name);
        ADD_FAILURE() << "a second server took a held name";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.call(), "bind");
        EXPECT_NE(failure.message().find(std::strerror(EADDRINUSE)), std::string::npos)
            << failure.message();
    }

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    killed.pid = 0;

    RaiseListener next(name);
    int raised = 0;
    std::future<bool> asked = std::async(std::launch::async, [&] { return askToRaise(name); });
    serveUntil(
        next, [&] { ++raised; }, [&] { return isReady(asked); });
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(raised, 1);
}

TEST(RaiseChannel, AskingWithNobodyServingEndsWithinItsDeadlineAndSaysFalse) {
    const std::string name = freshName();
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(askToRaise(name, 300ms));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 300ms + 1s);
}

// A copy that has just claimed its folder is still starting: the ask keeps trying until it
// serves.
TEST(RaiseChannel, AServerThatComesWhileAskedIsReached) {
    const std::string name = freshName();
    std::future<bool> asked = std::async(std::launch::async, [&] { return askToRaise(name, 10s); });
    ASSERT_EQ(asked.wait_for(kRetryAfter * 4), std::future_status::timeout)
        << "gave up while nobody served";
    RaiseListener listener(name);
    int raised = 0;
    serveUntil(
        listener, [&] { ++raised; }, [&] { return isReady(asked); });
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(raised, 1);
}

// Another user's request is closed unanswered and raises nothing (the client here checks
// nothing, as a hostile one would).
TEST(RaiseChannel, AnotherUsersRequestIsClosedUnanswered) {
    const std::string name = freshName();
    const uid_t testUser = ::getuid();
    RaiseListener listener(name);
    std::future<test::ChildOutcome> child = std::async(std::launch::async, [&] {
        return test::runInChild([&](std::string& report) {
            if (!becameAnotherUser(testUser)) {
                return test::kChildCouldNotDropPrivileges;
            }
            const UniqueFd socket = connectPlain(name);
            if (!socket.valid()) {
                report = std::string("could not connect: ") + std::strerror(errno);
                return 1;
            }
            // The send may find the connection closed already (EPIPE): refused all the same.
            [[maybe_unused]] const ssize_t sent = ::send(socket.get(), "raise\n", 6, MSG_NOSIGNAL);
            report = "answer: " + readToEnd(socket.get());
            return 0;
        });
    });
    int raised = 0;
    serveUntil(
        listener, [&] { ++raised; }, [&] { return isReady(child); });
    const test::ChildOutcome outcome = child.get();
    ASSERT_NE(outcome.exitCode, test::kChildCouldNotDropPrivileges)
        << "the test must run as root to be another user";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "answer: ");
    EXPECT_EQ(raised, 0);
}

// A server of another user that would answer anyone (it took the name first): the client ends
// at once without asking it.
TEST(RaiseChannel, AClientTalksToNoServerOfAnotherUser) {
    const std::string name = freshName();
    const uid_t testUser = ::getuid();
    std::array<int, 2> ready{-1, -1};
    ASSERT_EQ(::pipe2(ready.data(), O_CLOEXEC), 0);
    const UniqueFd readyRead(ready[0]);
    const UniqueFd readyWrite(ready[1]);
    std::future<test::ChildOutcome> child = std::async(std::launch::async, [&] {
        return test::runInChild([&](std::string& report) {
            // Says first whether it serves ('y') or cannot ('n').
            const auto tell = [&](char served) {
                [[maybe_unused]] const ssize_t told = ::write(readyWrite.get(), &served, 1);
            };
            if (!becameAnotherUser(testUser)) {
                tell('n');
                return test::kChildCouldNotDropPrivileges;
            }
            socklen_t length = 0;
            const sockaddr_un address = abstractAddress(name, length);
            const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
                ::listen(listener.get(), 1) != 0) {
                report = std::string("could not serve: ") + std::strerror(errno);
                tell('n');
                return 1;
            }
            tell('y');
            pollfd asked{listener.get(), POLLIN, 0};
            if (::poll(&asked, 1, 10000) != 1) {
                report = "nobody connected";
                return 1;
            }
            const UniqueFd asker(::accept(listener.get(), nullptr, nullptr));
            [[maybe_unused]] const ssize_t answered =
                ::send(asker.get(), "raised\n", 7, MSG_NOSIGNAL);
            report = "request: " + readToEnd(asker.get());
            return 0;
        });
    });
    pollfd watched{readyRead.get(), POLLIN, 0};
    char served = 'n';
    if (::poll(&watched, 1, 10000) != 1 || ::read(readyRead.get(), &served, 1) != 1 ||
        served != 'y') {
        const test::ChildOutcome outcome = child.get();
        ASSERT_NE(outcome.exitCode, test::kChildCouldNotDropPrivileges)
            << "the test must run as root to be another user";
        FAIL() << "the other user's server did not start: " << outcome.report;
    }

    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(askToRaise(name, 5s));
    EXPECT_LT(Clock::now() - start, 1s) << "did not end at once";
    const test::ChildOutcome outcome = child.get();
    ASSERT_NE(outcome.exitCode, test::kChildCouldNotDropPrivileges)
        << "the test must run as root to be another user";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "request: ");
}

// Clients that connect and send nothing, more of them than are kept: another's request is
// answered all the same, at once.
TEST(RaiseChannel, ClientsThatStallHoldUpNoOther) {
    const std::string name = freshName();
    RaiseListener listener(name);
    std::vector<UniqueFd> stalled;
    for (std::size_t i = 0; i < kMostPending + 2; ++i) {
        stalled.push_back(connectPlain(name));
        ASSERT_TRUE(stalled.back().valid());
        listener.serveReady({});  // takes it, so that the next connect finds room
    }
    ASSERT_EQ(::send(stalled.back().get(), "rai", 3, MSG_NOSIGNAL), 3);
    listener.serveReady({});

    int raised = 0;
    std::future<bool> asked =
        std::async(std::launch::async, [&] { return askToRaise(name, kRequestWait / 2); });
    serveUntil(
        listener, [&] { ++raised; }, [&] { return isReady(asked); });
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace tolvek
