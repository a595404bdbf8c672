// --serve through the real program: /weight and /events follow what the scale publishes, field
// for field against Peso.txt; origins allowed and refused; each class of bad request; a
// stalled client and 200 open event streams while the ticks go on publishing; start-up
// failures of the service.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <vector>

#include "e2e/serve_run.h"
#include "support/served_checks.h"

namespace tolvek::e2e {
namespace {

using test::HttpClient;
using test::httpGet;

TEST(Serve, WeightAndEventsMatchTheWeightFileStatusByStatus) {
    ServedProgram served;
    test::expectEachStatusServed(
        served.port,
        [&served](const std::string& frame, const std::string& expected) {
            return served.publishes(frame, expected);
        },
        [&served] { return served.weight(); }, TOLVEK_VERSION_TEXT);
    EXPECT_TRUE(served.program->running()) << served.log();
}

TEST(Serve, OriginsAllowedAndRefused) {
    ServedProgram served({"--allow-origin", "http://shop.example:8080"});
    const test::HttpResponse allowed =
        httpGet(served.port, "/weight", "Origin: http://shop.example:8080\r\n");
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "http://shop.example:8080");
    const test::HttpResponse refused =
        httpGet(served.port, "/events", "Origin: http://elsewhere.example\r\n");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), std::nullopt);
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
    test::expectStreamsFollowPastAStalledClient(
        served.port,
        [&served](const std::string& frame, const std::string& expected) {
            return served.publishes(frame, expected);
        },
        {"000111", "000222", "000333"});
    EXPECT_TRUE(served.program->running()) << served.log();
}

TEST(Serve, StatusPageIsOneSelfContainedFile) {
    ServedProgram served;
    const test::HttpResponse page = httpGet(served.port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("new EventSource(\"events\")"), std::string::npos);
    for (const char* external : {"src=\"http", "href=\"http", "@import", "url("}) {
        EXPECT_EQ(page.body.find(external), std::string::npos) << external;
    }
}

TEST(Serve, StartUpFailuresOfTheService) {
    // A port another program listens on: exit 1, naming the call.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor holder(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const std::string held = std::to_string(holder.local_endpoint().port());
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
        EXPECT_EQ(::access(dir.file("Peso.txt").c_str(), F_OK), -1) << row.what;
    }
}

}  // namespace
}  // namespace tolvek::e2e
