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

namespace tolvek::e2e {
namespace {

using test::eventData;
using test::HttpClient;
using test::httpGet;
using test::jsonField;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::unique_ptr<HttpClient> openStream(std::uint16_t port, int receiveBuffer = 0) {
    auto client = std::make_unique<HttpClient>(port, receiveBuffer);
    client->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return client;
}

// The published events of a stream (port events left out), each one's data.
std::vector<std::string> publishedEvents(const std::string& stream) {
    std::vector<std::string> published;
    for (const std::string& data : eventData(stream)) {
        if (jsonField(data, "published") == "true" &&
            (published.empty() ||
             jsonField(published.back(), "sequence") != jsonField(data, "sequence"))) {
            published.push_back(data);
        }
    }
    return published;
}

TEST(Serve, WeightAndEventsMatchTheWeightFileStatusByStatus) {
    ServedProgram served;
    const auto stream = openStream(served.port);
    const struct {
        const char* frame;
        char status;
        std::string file;
        const char* isWeight;
    } rows[] = {
        {"E001250\r\n", 'E', "001250", "true"},       {"M001300\r\n", 'M', "001300", "true"},
        {"O000000\r\n", 'O', "- - - - - -", "false"}, {"D001400\r\n", 'D', "001400", "true"},
        {"F001500\r\n", 'F', "001500", "true"},
    };
    std::size_t count = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        ASSERT_TRUE(served.publishes(row.frame, row.file)) << served.log();
        ++count;
        // The service is told right after the file is replaced.
        std::string weight;
        ASSERT_TRUE(waitUntil([&] {
            weight = httpGet(served.port, "/weight").body;
            return jsonField(weight, "sequence") == std::to_string(count);
        }));
        ASSERT_TRUE(stream->readUntil([count](const std::string& b) {
            return publishedEvents(b).size() == count;
        })) << stream->received();
        const std::string event = publishedEvents(stream->received()).back();
        for (const std::string& json : {weight, event}) {
            EXPECT_EQ(jsonField(json, "status"), quoted(std::string(1, row.status)));
            EXPECT_EQ(jsonField(json, "text"), quoted(served.weight()));
            EXPECT_EQ(jsonField(json, "isWeight"), row.isWeight);
            EXPECT_EQ(jsonField(json, "port"), "\"com1\"");
            EXPECT_EQ(jsonField(json, "portOpen"), "true");
            EXPECT_EQ(jsonField(json, "version"), quoted(TOLVEK_VERSION_TEXT));
            EXPECT_EQ(jsonField(json, "time").size(), 31u) << jsonField(json, "time");
        }
    }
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
        "OPTIONS /weight HTTP/1.1\r\nHost: x\r\nOrigin: http://shop.example:8080\r\n"
        "Access-Control-Request-Method: GET\r\n\r\n");
    const test::HttpResponse answer = preflight.response();
    EXPECT_EQ(answer.status, 204);
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), "http://shop.example:8080");
    EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), "GET, HEAD");
}

TEST(Serve, EachClassOfBadRequestGetsItsStatus) {
    ServedProgram served;
    const struct {
        const char* what;
        std::string request;
        int status;
    } rows[] = {
        {"malformed", "GET /weight HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"unknown path", "GET /secret HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"a write", "DELETE /weight HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"a large body", "GET /weight HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n", 413},
        {"a large header",
         "GET /weight HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(20000, 'c') + "\r\n\r\n", 431},
    };
    for (const auto& row : rows) {
        HttpClient client(served.port);
        client.send(row.request);
        EXPECT_EQ(client.response().status, row.status) << row.what;
    }
    EXPECT_EQ(httpGet(served.port, "/weight").status, 200);
}

// A client that never reads its stream and 200 readers: every frame is still published within
// the ticks, and every reader gets its event.
TEST(Serve, AStalledClientAndTwoHundredStreamsLeaveTheTicksPublishing) {
    ServedProgram served;
    const auto stalled = openStream(served.port, 4096);
    std::vector<std::unique_ptr<HttpClient>> streams;
    for (int i = 0; i < 200; ++i) {
        streams.push_back(openStream(served.port));
    }
    for (const std::string weight : {"000111", "000222", "000333"}) {
        ASSERT_TRUE(served.publishes("E" + weight + "\r\n", weight)) << served.log();
        for (const auto& stream : streams) {
            ASSERT_TRUE(stream->readUntil([&weight](const std::string& b) {
                const auto events = publishedEvents(b);
                return !events.empty() && jsonField(events.back(), "text") == quoted(weight);
            })) << stream->received();
        }
    }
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
