// --serve through the real program: /weight and /events follow what the scale publishes, field
// for field against Peso.txt; origins allowed and refused; each class of bad request; a
// stalled client and 200 open event streams while the ticks go on publishing; 2 000 held
// connections under the usual limit of 1 024 descriptors, while every save comes on time;
// start-up failures of the service.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/serve_run.h"
#include "support/served_checks.h"

namespace tolvek::e2e {
namespace {

using test::HttpClient;
using test::httpGet;

// The shared helper reaches the program through two callbacks, one that writes a frame to the
// pseudo-terminal and waits for Peso.txt to hold the expected text, and one that reads the file
// back.
TEST(Serve, WeightAndEventsMatchTheWeightFileStatusByStatus) {
    ServedProgram served;
    test::expectEachStatusServed(
        served.port,
        [&served](const std::string& frame, const std::string& expected) {
            return served.publishes(frame, expected);
        },
        [&served] { return served.weight(); }, TOLVEK_VERSION_TEXT);
    // A program that died after its last answer would pass the checks above, so it must still be
    // alive here.
    EXPECT_TRUE(served.program->running()) << served.log();
}

TEST(Serve, OriginsAllowedAndRefused) {
    // An origin is scheme, host and port together, so the port 8080 belongs to the value that is
    // allowed.
    ServedProgram served({"--allow-origin", "http://shop.example:8080"});
    const test::HttpResponse allowed =
        httpGet(served.port, "/weight", "Origin: http://shop.example:8080\r\n");
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "http://shop.example:8080");
    const test::HttpResponse refused =
        httpGet(served.port, "/events", "Origin: http://elsewhere.example\r\n");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), std::nullopt);
    // A browser asks with OPTIONS before some cross-origin requests. The request is written out by
    // hand because httpGet sends a GET.
    HttpClient preflight(served.port);
    preflight.send(
        "OPTIONS /weight HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://shop.example:8080\r\n"
        "Access-Control-Request-Method: GET\r\n\r\n");
    const test::HttpResponse answer = preflight.response();
    EXPECT_EQ(answer.status, 204);
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "http://shop.example:8080");
    EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), "GET, HEAD");
}

TEST(Serve, EachClassOfBadRequestGetsItsStatus) {
    ServedProgram served;
    test::expectEachBadRequestAnswered(served.port);
}

TEST(Serve, AStalledClientAndTwoHundredStreamsLeaveTheTicksPublishing) {
    ServedProgram served;
    // The three weights differ, so a file left over from the previous frame cannot satisfy the
    // wait for the next one.
    test::expectStreamsFollowPastAStalledClient(
        served.port,
        [&served](const std::string& frame, const std::string& expected) {
            return served.publishes(frame, expected);
        },
        {"000111", "000222", "000333"});
    EXPECT_TRUE(served.program->running()) << served.log();
}

// Raises this process's own descriptor limit, so that it can hold `count` connections.
bool canHold(rlim_t count) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    // A limit that is already high enough is left as it is.
    if (limit.rlim_cur >= count) {
        return true;
    }
    limit.rlim_cur = count;
    // The soft limit may not exceed the hard one, so the hard limit is raised only when it is
    // below count. With a hard limit of 8192 and a count of 4096 it stays at 8192; with 2048 it
    // must go up, which needs privilege, and without that setrlimit fails and the result is false.
    limit.rlim_max = std::max(limit.rlim_max, count);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Connections to `port` that send nothing, opened without waiting for the server to accept.
class HeldConnections {
  public:
    HeldConnections(std::uint16_t port, int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            // Non-blocking, so that connect returns at once instead of waiting out each handshake
            // in turn.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                throw std::runtime_error("socket failed");
            }
            fds_.push_back(fd);
            // EINPROGRESS is the usual answer of a non-blocking connect: the handshake goes on in
            // the kernel, and the descriptor is kept open.
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                errno != EINPROGRESS) {
                throw std::runtime_error("connect failed");
            }
        }
    }
    ~HeldConnections() {
        for (const int fd : fds_) {
            ::close(fd);
        }
    }
    // A copy would hold the same descriptor numbers and close them a second time.
    HeldConnections(const HeldConnections&) = delete;
    HeldConnections& operator=(const HeldConnections&) = delete;

  private:
    std::vector<int> fds_;
};

// When Peso.txt was last replaced: each save renames a new file over it.
std::optional<std::pair<ino_t, std::int64_t>> saveMark(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    // The inode changes when another file is renamed into place, but its number can be used again
    // later, so the modification time in nanoseconds goes with it: 5 s and 20 ns give
    // 5,000,000,020.
    return std::pair{status.st_ino,
                     std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// The program under a limit of 1 024 descriptors (soft and hard, so that it cannot raise it),
// a scale streaming changing weights, and 2 000 connections held for 8 s: the service never
// takes the descriptors the ticks need, and Peso.txt is saved at every tick throughout.
TEST(Serve, TwoThousandHeldConnectionsLeaveEverySaveOnTime) {
    // This process holds the client end of all 2,000 connections, besides its own files.
    ASSERT_TRUE(canHold(4096)) << "setrlimit";
    Scale scale({"--scenario", "pour"});
    TempDir dir;
    writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
    LaunchPlan plan = programLaunch(dir, {"COM1=" + scale.device()});
    plan.args.insert(plan.args.end(), {"--serve", "0"});
    // The program's path has to go into the arguments before plan.program is overwritten. The
    // command becomes prlimit --nofile=1024:1024 -- PROGRAM, then its own arguments ending in
    // --serve 0. A child inherits the limit raised above, so it has to be lowered again here.
    plan.args.insert(plan.args.begin(), {"--nofile=1024:1024", "--", plan.program});
    plan.program = "prlimit";
    SpawnedProcess program(plan);
    const std::string weightFile = dir.file("Peso.txt");
    const auto log = [&dir] { return readBytes(dir.file("program.log")); };
    // Waiting for a first save as well as the port gives the gap measurement a real mark to start
    // from.
    ASSERT_TRUE(
        waitUntil([&] { return servedPort(log()) != 0 && saveMark(weightFile); }, kFewTicks))
        << log();

    const HeldConnections held(servedPort(log()), 2000);
    // Taken once the connections are open, so the time spent opening them does not count as a gap.
    auto mark = saveMark(weightFile);
    auto lastSave = std::chrono::steady_clock::now();
    const auto end = lastSave + 8s;
    std::chrono::steady_clock::duration longestGap{};
    int saves = 0;
    // The result is not needed: the condition turns true after 8 s, and 10 s is only an upper
    // bound.
    waitUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            // A failed stat gives no mark and is not counted as a save.
            if (const auto seen = saveMark(weightFile); seen && seen != mark) {
                mark = seen;
                longestGap = std::max(longestGap, now - lastSave);
                lastSave = now;
                ++saves;
            }
            return now >= end;
        },
        10s);
    // The time since the last save counts too. If saves came at 1 s and 2 s and then stopped, the
    // loop would have seen gaps of 1 s only, while this adds the 6 s or so up to the end.
    longestGap = std::max(longestGap, std::chrono::steady_clock::now() - lastSave);
    RecordProperty(
        "longest_gap_ms",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count()));
    EXPECT_LE(longestGap, 1500ms)
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count()
        << " ms without a save (" << saves << " saves)";
    // This is the system's text for EMFILE, the error of a process that has used up its
    // descriptors.
    EXPECT_EQ(log().find("Too many open files"), std::string::npos) << log();
    EXPECT_TRUE(program.running()) << log();
}

TEST(Serve, StatusPageIsOneSelfContainedFile) {
    ServedProgram served;
    const test::HttpResponse page = httpGet(served.port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    // The address of the stream is relative, so the page works under whatever host and port served
    // it.
    EXPECT_NE(page.body.find("new EventSource(\"events\")"), std::string::npos);
    for (const char* external : {"src=\"http", "href=\"http", "@import", "url("}) {
        EXPECT_EQ(page.body.find(external), std::string::npos) << external;
    }
}

TEST(Serve, StartUpFailuresOfTheService) {
    // A port another program listens on: exit 1, naming the call.
    boost::asio::io_context io;
    // Port 0 lets the system pick a free one, read back below. The acceptor listens from its
    // construction and must live until the loop ends, or the port would be free again.
    boost::asio::ip::tcp::acceptor holder(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const std::string held = std::to_string(holder.local_endpoint().port());
    // Exit code 1 stands for a service that could not start, 2 for a command line that was
    // refused. Names under .invalid are reserved never to resolve, so that row does not depend on
    // the network.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    } rows[] = {
        {"port in use", {"--serve", "127.0.0.1:" + held}, 1, "(bind: "},
        {"unknown host", {"--serve", "no-such-host.invalid:8123"}, 1, "(resolve: "},
        {"malformed", {"--serve", "80a"}, 2, "--serve [HOST:]PORT"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        writeConfig(dir, "mode:com1,4800,n,8,2\r\n");
        LaunchPlan plan = programLaunch(dir, {});
        plan.args.insert(plan.args.end(), row.args.begin(), row.args.end());
        SpawnedProcess program(plan);
        ASSERT_TRUE(program.waitForExit(kFewTicks)) << row.what;
        EXPECT_EQ(program.exitCode(), row.exitCode) << row.what;
        const std::string log = readBytes(dir.file("program.log"));
        EXPECT_NE(log.find(row.says), std::string::npos) << row.what << ": " << log;
        // The program must give up before it publishes anything, so no weight file may exist.
        EXPECT_EQ(::access(dir.file("Peso.txt").c_str(), F_OK), -1) << row.what;
    }
}

}  // namespace
}  // namespace tolvek::e2e
