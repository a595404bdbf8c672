// --serve in the Windows program under Wine, read from Linux over 127.0.0.1: /weight and
// /events follow C:\Peso.txt status by status, origins allowed and refused, each class of bad
// request, a stalled client and 200 open event streams while the ticks go on publishing, and
// the status page in headless chromium.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_win32/wine_session.h"
#include "support/headless_browser.h"
#include "support/http_client.h"
#include "support/served_port.h"

namespace tolvek::e2e {
namespace {

using test::eventData;
using test::HttpClient;
using test::httpGet;
using test::jsonField;

// Wraps text the way jsonField hands back a JSON string, quotes included, whereas booleans compare
// bare ("true"). Nothing is escaped, so it only suits text without quotes or backslashes.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The program serving on a free port, COM1 at 8N1 (what Wine's pseudo-terminals carry).
class WindowsServed {
  public:
    // Writes the configuration before the start, then polls the log until it names the served
    // port. A timeout throws, since gtest's fatal assertions cannot be used in a constructor; a
    // test body therefore never runs with port still 0.
    explicit WindowsServed(std::vector<std::string> extraArgs = {}) {
        writeBytes(wine.driveC().file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
        std::vector<std::string> args{"--serve", "0"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        program = wine.start(args);
        if (!waitUntil([this] { return test::servedPort(wine.log()) != 0; }, kFewTicks)) {
            throw std::runtime_error("the program said no served address: " + wine.log());
        }
        port = test::servedPort(wine.log());
    }
    std::string weight() const { return readBytes(wine.driveC().file("Peso.txt")); }
    // Sends one frame down COM1 and polls the weight file until it holds exactly `expected`; false
    // means the deadline passed. A file that already holds `expected` satisfies it at once, so
    // each call needs a weight different from the last.
    bool publishes(const std::string& frame, const std::string& expected) {
        wine.com1().write(frame);
        return waitUntil([&] { return weight() == expected; }, kFewTicks);
    }

    // Declared before `program` because members are destroyed in reverse: the process handle goes
    // first, while the prefix and log it was started with still exist.
    WineSession wine;
    std::unique_ptr<test::SpawnedProcess> program;
    std::uint16_t port = 0;
};

// Keeps the events marked published and drops one whose sequence equals that of the last kept.
// Sequences 1, 1, 2 give two entries; a repeat further back, as in 1, 2, 1, would stay.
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

// Returns once the request is sent, without waiting for a response; callers read the stream
// themselves, or leave it unread.
std::unique_ptr<HttpClient> openStream(std::uint16_t port, int receiveBuffer = 0) {
    auto client = std::make_unique<HttpClient>(port, receiveBuffer);
    client->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return client;
}

TEST(WindowsServe, WeightAndEventsMatchTheWeightFileAndOriginsAreJudged) {
    WindowsServed served({"--allow-origin", "http://shop.example"});
    const auto stream = openStream(served.port);
    const struct {
        const char* frame;
        char status;
        std::string file;
        const char* isWeight;
    } rows[] = {
        {"E001250\r\n", 'E', "001250", "true"},
        {"M001300\r\n", 'M', "001300", "true"},
        {"O000000\r\n", 'O', "- - - - - -", "false"},
        {"D001400\r\n", 'D', "001400", "true"},
    };
    // Serves as both the expected sequence and the number of distinct events: after the third row,
    // /weight must say 3 and the stream must hold three events. This relies on nothing being
    // published before the first frame.
    std::size_t count = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        ASSERT_TRUE(served.publishes(row.frame, row.file)) << served.wine.log();
        ++count;
        std::string weight;
        // Polled because the file and /weight need not change at the same instant; the last body
        // fetched stays in `weight` for the checks below.
        ASSERT_TRUE(waitUntil([&] {
            weight = httpGet(served.port, "/weight").body;
            return jsonField(weight, "sequence") == std::to_string(count);
        }));
        ASSERT_TRUE(stream->readUntil([count](const std::string& b) {
            return publishedEvents(b).size() == count;
        })) << stream->received();
        for (const std::string& json : {weight, publishedEvents(stream->received()).back()}) {
            EXPECT_EQ(jsonField(json, "status"), quoted(std::string(1, row.status)));
            EXPECT_EQ(jsonField(json, "text"), quoted(served.weight()));
            EXPECT_EQ(jsonField(json, "isWeight"), row.isWeight);
            EXPECT_EQ(jsonField(json, "port"), "\"com1\"");
            EXPECT_EQ(jsonField(json, "portOpen"), "true");
            EXPECT_EQ(jsonField(json, "version"), quoted(TOLVEK_VERSION));
        }
    }

    const test::HttpResponse allowed =
        httpGet(served.port, "/weight", "Origin: http://shop.example\r\n");
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "http://shop.example");
    EXPECT_EQ(httpGet(served.port, "/weight", "Origin: http://other.example\r\n").status, 403);
    EXPECT_TRUE(served.program->running()) << served.wine.log();
}

TEST(WindowsServe, EachClassOfBadRequestGetsItsStatus) {
    WindowsServed served;
    const struct {
        const char* what;
        // The 413 row only declares its 5000000 bytes and sends none, so the answer has to come
        // from the header alone.
        std::string request;
        int status;
    } rows[] = {
        {"malformed", "GET /weight HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"unknown path", "GET /secret HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"a write", "PUT /weight HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405},
        {"a large body", "GET /weight HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n", 413},
        {"a large header",
         "GET /weight HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(20000, 'c') + "\r\n\r\n", 431},
    };
    for (const auto& row : rows) {
        // A new connection for each row, so an earlier refusal cannot affect the next answer.
        HttpClient client(served.port);
        client.send(row.request);
        EXPECT_EQ(client.response().status, row.status) << row.what;
    }
}

TEST(WindowsServe, AStalledClientAndTwoHundredStreamsLeaveTheTicksPublishing) {
    WindowsServed served;
    // Never read from, but kept in scope so that its connection stays open through both weights.
    const auto stalled = openStream(served.port, 4096);
    std::vector<std::unique_ptr<HttpClient>> streams;
    for (int i = 0; i < 200; ++i) {
        streams.push_back(openStream(served.port));
    }
    for (const std::string weight : {"000111", "000222"}) {
        ASSERT_TRUE(served.publishes("E" + weight + "\r\n", weight)) << served.wine.log();
        // Streams are read in turn, so the later ones hold their events unread meanwhile. Matching
        // the newest event's text makes the second pass wait for 000222 rather than accept 000111
        // again.
        for (const auto& stream : streams) {
            ASSERT_TRUE(stream->readUntil([&weight](const std::string& b) {
                const auto events = publishedEvents(b);
                return !events.empty() && jsonField(events.back(), "text") == quoted(weight);
            })) << stream->received();
        }
    }
    EXPECT_TRUE(served.program->running()) << served.wine.log();
}

TEST(WindowsServe, TheStatusPageInABrowserFollowsTheWeightFile) {
    WindowsServed served;
    ASSERT_TRUE(served.publishes("E001250\r\n", "001250")) << served.wine.log();
    // Opened after the first weight, so the page must show a value published before it loaded; the
    // second weight must then appear without the test reloading it.
    test::HeadlessBrowser browser("http://127.0.0.1:" + std::to_string(served.port) + "/");
    const auto shown = [&browser] {
        return browser.evaluate("document.getElementById('weight').textContent");
    };
    EXPECT_TRUE(waitUntil([&] { return shown() == served.weight(); }, kFewTicks)) << shown();
    ASSERT_TRUE(served.publishes("E002500\r\n", "002500")) << served.wine.log();
    EXPECT_TRUE(waitUntil([&] { return shown() == served.weight(); }, kFewTicks)) << shown();
}

}  // namespace
}  // namespace tolvek::e2e
