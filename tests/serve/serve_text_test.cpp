// The service's texts: the JSON of a publication, its Windows-1252 bytes as UTF-8, the event
// stream's framing, the routes with their CORS decisions and who may command the scale, which
// peers are on the loopback, and the publication board's hand-over between the tick's thread
// and the I/O thread.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "serve/cors_policy.h"
#include "serve/event_stream_text.h"
#include "serve/http_routes.h"
#include "weight/json_text.h"
#include "serve/loopback_peer.h"
#include "weight/publication_board.h"
#include "serve/recording_commands.h"
#include "weight/weight_json.h"
#include "weight/change_log.h"
#include "weight/local_time.h"

namespace tolvek {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(JsonText, BytesAreShownAsWindows1252InUtf8WithEscapes) {
    // The bytes are a std::string because one row holds a NUL: its s suffix keeps the full length
    // of four bytes, where a conversion from const char* would stop before the NUL and the row
    // would test only three.
    const struct {
        const char* what;
        std::string bytes;
        std::string json;
    } rows[] = {
        {"digits", "001250", "\"001250\""},
        {"dash text", "- - - - - -", "\"- - - - - -\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line end and NUL", "1\r\n\0"s, "\"1\\u000D\\u000A\\u0000\""},
        {"euro sign 0x80", "\x80", "\"\xE2\x82\xAC\""},
        {"curly quote 0x93", "\x93", "\"\xE2\x80\x9C\""},
        {"undefined 0x81 stays a control character", "\x81", "\"\\u0081\""},
        {"DEL", "\x7F", "\"\\u007F\""},
        {"e acute 0xE9", "\xE9", "\"\xC3\xA9\""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(jsonString(row.bytes), row.json) << row.what;
    }
    // The literals are split because a hex escape takes every hex digit that follows: "\x801"
    // would be one escape too large for a char, not the byte 0x80 and a digit 1. Unlike
    // jsonString, this function adds no quotes.
    EXPECT_EQ(utf8FromWindows1252("\x80"
                                  "1"),
              "\xE2\x82\xAC"
              "1");
}

TEST(WeightJson, APublicationAndThePortAsOneDocument) {
    // A fixed instant whose last three digits are 123 milliseconds, so that the check for ".123"
    // further down has something to find whatever the time zone of the machine.
    const auto time = std::chrono::system_clock::time_point(1'700'000'000'123ms);
    PublicationRecord record{7, 'E', "001250", true, time};
    const PortRecord port{"COM1", true, true, 1};
    // The current time is passed in, not read from the clock, which makes the age exact: time +
    // 250ms minus time gives "ageMs":250.
    const std::string json = weightJson(record, port, time + 250ms, "9.8.7");
    // The whole document is compared, so the order of the keys is fixed too. The expected time
    // goes through the same two helpers because local time differs from machine to machine.
    EXPECT_EQ(json,
              "{\"published\":true,\"sequence\":7,\"status\":\"E\",\"text\":\"001250\","
              "\"isWeight\":true,\"time\":\"" +
                  logTimeText(localTimeAt(time)) +
                  "\",\"ageMs\":250,\"port\":\"COM1\",\"portOpen\":true,"
                  "\"version\":\"9.8.7\"}");
    // The comparison above would still hold if logTimeText lost the milliseconds, since both sides
    // use it. This looks for them directly.
    EXPECT_NE(json.find(".123"), std::string::npos) << "milliseconds in the time";

    // Before the first publication the document has the same keys, so a client need not test
    // whether one exists: status, text, time and age are null, the sequence is 0 and isWeight is
    // false, not null.
    const std::string before = weightJson(std::nullopt, PortRecord{}, time, "1");
    EXPECT_EQ(before,
              "{\"published\":false,\"sequence\":0,\"status\":null,\"text\":null,"
              "\"isWeight\":false,\"time\":null,\"ageMs\":null,\"port\":\"\","
              "\"portOpen\":false,\"version\":\"1\"}");
}

TEST(EventStreamText, EventsCommentsAndRetry) {
    EXPECT_EQ(streamStart(3000), "retry: 3000\n\n");
    // An empty name leaves out the "event:" line, which a browser's EventSource delivers as an
    // ordinary message. With a name, as in the next check, the event reaches only listeners
    // registered for that name.
    EXPECT_EQ(eventText("", 4, "{}"), "id: 4\ndata: {}\n\n");
    EXPECT_EQ(eventText("port", 4, "{}"), "id: 4\nevent: port\ndata: {}\n\n");
    // A line that begins with a colon is a comment in the event stream format: it keeps bytes
    // flowing on the connection but raises no event in the client. The blank line closes it off
    // from the event after it.
    EXPECT_EQ(keepAliveText().front(), ':');
    EXPECT_TRUE(keepAliveText().ends_with("\n\n"));
}

// Where a row's commands go: a queue that takes them, one whose scale profile has none, or
// no queue at all.
enum class Sink { Queues, NotAvailable, PortClosed, None };

// Rows are filled in by position, so one that needs a late field must spell out those before it: a
// remote peer is written nullptr, "", true after allowOrigin. Rows that stop earlier take the
// defaults, which mean a loopback peer, a queue that accepts, and no command asked for. A new
// field belongs at the end, or the existing rows shift.
struct RouteRow {
    const char* what;
    std::string method;
    std::string target;
    const char* origin;  // null: no Origin header
    int status;
    const char* allowOrigin;      // the Access-Control-Allow-Origin expected, null for none
    const char* allow = nullptr;  // the Allow header expected, null: not checked
    const char* asked = "";       // the commands the queue was asked for
    bool remotePeer = false;      // the peer is not on the loopback
    Sink sink = Sink::Queues;
    const char* allowMethods = nullptr;  // Access-Control-Allow-Methods expected, null: none
};

// Gives the last value if a header occurs more than once and "" if it is missing, so an absent
// header and an empty one look alike to the callers. Names are compared with their letter case,
// which pins the spelling the service uses.
std::string headerOf(const HttpReply& reply, std::string_view name) {
    std::string found;
    for (const auto& [header, value] : reply.headers) {
        if (header == name) {
            found = value;
        }
    }
    return found;
}

TEST(HttpRoutes, ResourcesMethodsAndOrigins) {
    const CorsPolicy cors({"http://shop.example:8080", "null"});
    const char* const shop = "http://shop.example:8080";
    const char* const readMethods = "GET, HEAD, OPTIONS";
    const char* const commandMethods = "POST, OPTIONS";
    // The command rows also fix the order of the decisions. A foreign origin with no queue gives
    // 403, not 409, so the origin is judged first. From another machine an origin on the list is
    // enough, but the service's own origin is not, nor is a missing one. NotAvailable and a
    // missing queue both give 409, and only the asked column tells them apart.
    const RouteRow rows[] = {
        {"page", "GET", "/", nullptr, 200, nullptr},
        {"weight", "GET", "/weight", nullptr, 200, nullptr},
        {"weight with a query", "GET", "/weight?t=1", nullptr, 200, nullptr},
        {"head of the weight", "HEAD", "/weight", nullptr, 200, nullptr},
        {"events", "GET", "/events", nullptr, 200, nullptr},
        {"unknown path", "GET", "/weights", nullptr, 404, nullptr},
        {"a path below", "GET", "/weight/1", nullptr, 404, nullptr},
        {"POST", "POST", "/weight", nullptr, 405, nullptr, readMethods},
        {"POST of the page", "POST", "/", nullptr, 405, nullptr, readMethods},
        {"POST of the events", "POST", "/events", nullptr, 405, nullptr, readMethods},
        {"PUT", "PUT", "/", nullptr, 405, nullptr},
        {"DELETE", "DELETE", "/events", nullptr, 405, nullptr},
        {"allowed origin", "GET", "/weight", shop, 200, shop},
        {"allowed origin in other letter case", "GET", "/weight", "HTTP://Shop.Example:8080", 200,
         "HTTP://Shop.Example:8080"},
        {"a file's page, allowed as null", "GET", "/events", "null", 200, "null"},
        {"own origin", "GET", "/events", "http://127.0.0.1:8123", 200, nullptr},
        {"other origin", "GET", "/weight", "http://evil.example", 403, nullptr},
        {"other port of an allowed host", "GET", "/weight", "http://shop.example:8081", 403,
         nullptr},
        {"preflight of an allowed origin", "OPTIONS", "/weight", shop, 204, shop, readMethods, "",
         false, Sink::Queues, "GET, HEAD"},
        {"preflight of another origin", "OPTIONS", "/weight", "http://evil.example", 403, nullptr},
        {"a reading from another machine", "GET", "/weight", nullptr, 200, nullptr, nullptr, "",
         true},

        {"tare from this computer", "POST", "/tare", nullptr, 202, nullptr, nullptr, "tare"},
        {"zero from this computer, query ignored", "POST", "/zero?now=1", nullptr, 202, nullptr,
         nullptr, "zero"},
        {"tare from an allowed origin", "POST", "/tare", shop, 202, shop, nullptr, "tare"},
        {"zero from a file's page, allowed as null", "POST", "/zero", "null", 202, "null", nullptr,
         "zero"},
        {"tare from the service's own page", "POST", "/tare", "http://127.0.0.1:8123", 202, nullptr,
         nullptr, "tare"},
        {"tare from another origin", "POST", "/tare", "http://evil.example", 403, nullptr},
        {"zero from another port of an allowed host", "POST", "/zero", "http://shop.example:8081",
         403, nullptr},
        {"tare from another machine without an origin", "POST", "/tare", nullptr, 403, nullptr,
         nullptr, "", true},
        {"tare from another machine of an allowed origin", "POST", "/tare", shop, 202, shop,
         nullptr, "tare", true},
        {"tare from another machine of the service's own origin", "POST", "/tare",
         "http://127.0.0.1:8123", 403, nullptr, nullptr, "", true},
        {"tare from another machine of another origin", "POST", "/tare", "http://evil.example", 403,
         nullptr, nullptr, "", true},
        {"tare on a profile without it", "POST", "/tare", nullptr, 409, nullptr, nullptr, "tare",
         false, Sink::NotAvailable},
        {"zero on a profile without it, to an allowed origin", "POST", "/zero", shop, 409, shop,
         nullptr, "zero", false, Sink::NotAvailable},
        {"tare while the port is closed", "POST", "/tare", nullptr, 503, nullptr, nullptr, "tare",
         false, Sink::PortClosed},
        {"tare with no command queue", "POST", "/tare", nullptr, 409, nullptr, nullptr, "", false,
         Sink::None},
        {"refused before the queue is asked", "POST", "/tare", "http://evil.example", 403, nullptr,
         nullptr, "", false, Sink::None},
        {"GET of tare", "GET", "/tare", nullptr, 405, nullptr, commandMethods},
        {"HEAD of zero", "HEAD", "/zero", nullptr, 405, nullptr, commandMethods},
        {"PUT of tare", "PUT", "/tare", nullptr, 405, nullptr, commandMethods},
        {"a path below tare", "POST", "/tare/now", nullptr, 404, nullptr},
        {"preflight of tare from an allowed origin", "OPTIONS", "/tare", shop, 204, shop,
         commandMethods, "", false, Sink::Queues, "POST"},
        {"preflight of zero from another origin", "OPTIONS", "/zero", "http://evil.example", 403,
         nullptr},
    };
    for (const RouteRow& row : rows) {
        // A new queue for each row, so that takeAsked shows this row's commands alone. For
        // Sink::None it is still created but not handed to the content, and must then stay empty.
        test::RecordingCommands queue(row.sink == Sink::NotAvailable ? CommandAnswer::NotAvailable
                                      : row.sink == Sink::PortClosed ? CommandAnswer::PortClosed
                                                                     : CommandAnswer::Queued);
        const ServedContent content{[] { return std::string("{\"x\":1}"); }, "<html></html>",
                                    row.sink == Sink::None ? nullptr : &queue};
        // The request holds a pointer to this view, so it has to be a named variable that outlives
        // the routing call. A null pointer stands for a request without an Origin header, which is
        // a different case from an empty one.
        const std::string_view origin = row.origin != nullptr ? row.origin : "";
        HttpRequestView request;
        request.method = row.method;
        request.target = row.target;
        request.origin = row.origin != nullptr ? &origin : nullptr;
        request.host = "127.0.0.1:8123";
        // Each OPTIONS row asks for GET, even the preflight of /tare, whose expected answer is
        // "POST": the reply lists what the resource offers and does not echo the method asked for.
        request.preflightMethod = row.method == "OPTIONS" ? "GET" : "";
        request.preflightHeaders = row.method == "OPTIONS" ? "last-event-id" : "";
        request.peerLoopback = !row.remotePeer;
        const HttpReply reply = routeRequest(request, cors, content);
        EXPECT_EQ(reply.status, row.status) << row.what;
        // headerOf gives "" for a missing header, so a row with null here demands that no origin
        // is granted, on refusals as well as on plain reads.
        EXPECT_EQ(headerOf(reply, "Access-Control-Allow-Origin"),
                  row.allowOrigin != nullptr ? row.allowOrigin : "")
            << row.what;
        if (row.allow != nullptr) {
            EXPECT_EQ(headerOf(reply, "Allow"), row.allow) << row.what;
        }
        EXPECT_EQ(headerOf(reply, "Access-Control-Allow-Methods"),
                  row.allowMethods != nullptr ? row.allowMethods : "")
            << row.what;
        // Checked for every row, so a refused request that still reached the queue would show up.
        // The 409 of NotAvailable and the 503 of PortClosed do expect "tare" or "zero", because
        // there the answer comes from the queue itself.
        EXPECT_EQ(queue.takeAsked(), row.asked) << row.what;
        if (row.status == 202) {
            EXPECT_EQ(reply.body,
                      "{\"command\":\"" + std::string(row.asked) + "\",\"accepted\":true}\n")
                << row.what;
            EXPECT_EQ(headerOf(reply, "Content-Type"), "application/json") << row.what;
        }
        // Error bodies are short plain text that starts with the status, such as "404 ", so a
        // person with a command-line client sees the reason without the headers.
        if (row.status >= 400) {
            EXPECT_TRUE(reply.body.starts_with(std::to_string(row.status) + " ")) << row.what;
            EXPECT_LT(reply.body.size(), 200u) << row.what;
        }
    }
}

// Listening on the loopback, the service answers only to a Host that names the loopback: a
// page whose own name was pointed at 127.0.0.1 (DNS rebinding) sends its name as the Host and
// no Origin, and is refused, for a reading as for a tare. Listening elsewhere, any Host is
// answered.
TEST(HttpRoutes, OnTheLoopbackOnlyLoopbackHostsAreAnswered) {
    // The refused rows include near misses: "localhost.evil.example" and "127.0.0.1.evil.example"
    // begin with a loopback name, so comparing only the start of the Host would let them in. An
    // empty Host is answered.
    const struct {
        const char* host;
        int loopbackStatus;
    } rows[] = {
        {"127.0.0.1:8123", 200},
        {"127.0.0.1", 200},
        {"localhost:8123", 200},
        {"LocalHost:8123", 200},
        {"[::1]:8123", 200},
        {"127.1.2.3:8123", 200},
        {"", 200},
        {"evil.example:8123", 403},
        {"localhost.evil.example", 403},
        {"127.0.0.1.evil.example:8123", 403},
        {"[::2]:8123", 403},
        {"192.168.1.5:8123", 403},
    };
    for (const auto& row : rows) {
        test::RecordingCommands queue;
        const ServedContent content{[] { return std::string("{\"x\":1}"); }, "<html></html>",
                                    &queue};
        HttpRequestView request;
        request.method = "GET";
        request.target = "/weight";
        request.host = row.host;
        // The second argument of CorsPolicy says whether the service listens on the loopback only.
        // The same request is routed under both values, so the Host alone accounts for a
        // difference in status.
        EXPECT_EQ(routeRequest(request, CorsPolicy({}, true), content).status, row.loopbackStatus)
            << row.host;
        EXPECT_EQ(routeRequest(request, CorsPolicy({}, false), content).status, 200) << row.host;

        // The copy keeps the Host under test and has no Origin. The peer must be set to loopback,
        // since a command without an Origin from elsewhere is refused anyway and the 403 would
        // then say nothing about the Host.
        HttpRequestView tare = request;
        tare.method = "POST";
        tare.target = "/tare";
        tare.peerLoopback = true;
        const bool answered = row.loopbackStatus == 200;
        EXPECT_EQ(routeRequest(tare, CorsPolicy({}, true), content).status, answered ? 202 : 403)
            << row.host;
        // takeAsked also empties the record, so the check after the second tare sees that request
        // alone and not both.
        EXPECT_EQ(queue.takeAsked(), answered ? "tare" : "") << row.host;
        EXPECT_EQ(routeRequest(tare, CorsPolicy({}, false), content).status, 202) << row.host;
        EXPECT_EQ(queue.takeAsked(), "tare") << row.host;
    }
}

// Only a peer on the loopback may command the scale without an Origin; a dual-stack listener
// sees an IPv4 client as an IPv4-mapped IPv6 address.
TEST(LoopbackPeer, LoopbackAddressesOfBothFamiliesAndMappedOnes) {
    const struct {
        const char* address;
        bool loopback;
    } rows[] = {
        {"127.0.0.1", true},
        {"127.5.6.7", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:127.9.9.9", true},
        {"192.168.1.5", false},
        {"10.0.0.1", false},
        {"::ffff:192.168.1.5", false},
        {"fd00::2", false},
        {"::2", false},
        {"0.0.0.0", false},
        {"::", false},
    };
    for (const auto& row : rows) {
        // Boost's own loopback test for IPv6 accepts ::1 only, so the mapped rows hold only if the
        // IPv4 address inside is looked at.
        EXPECT_EQ(isLoopbackPeer(boost::asio::ip::make_address(row.address)), row.loopback)
            << row.address;
    }
}

TEST(HttpReplyText, LengthCloseAndHead) {
    HttpReply reply = errorReply(404, "no");
    const std::string text = replyText(reply, false);
    EXPECT_TRUE(text.starts_with("HTTP/1.1 404 Not Found\r\n")) << text;
    // The body is "404 Not Found: no" and a line end: 13 characters for the status and its phrase,
    // 2 for the colon and space, 2 for "no" and 1 for the newline make 18.
    EXPECT_NE(text.find("Content-Length: 18\r\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\r\n\r\n404 Not Found: no\n")) << text;
    // The second argument leaves out the body, as a HEAD request needs; the text then stops at the
    // blank line after the headers.
    EXPECT_TRUE(replyText(reply, true).ends_with("\r\n\r\n"));
    // An event stream has no length known in advance, so its head must not state one. The client
    // learns of the end from the connection closing, which the Connection header announces.
    reply.eventStream = true;
    const std::string stream = replyText(reply, true);
    EXPECT_EQ(stream.find("Content-Length"), std::string::npos) << stream;
    EXPECT_NE(stream.find("Connection: close\r\n"), std::string::npos) << stream;
}

TEST(PublicationBoard, HandsOverEachPublicationOnceWithOneWakeWhilePending) {
    PublicationBoard board(4);
    int wakes = 0;
    // The callback only counts. A plain int is enough because this test publishes and reads on one
    // thread.
    board.setWake([&wakes] { ++wakes; });
    const auto time = std::chrono::system_clock::now();
    for (int i = 1; i <= 3; ++i) {
        board.published({'E', "00000" + std::to_string(i), true, time});
    }
    EXPECT_EQ(wakes, 1) << "a wake-up already pending is not posted again";
    // Arms the wake-up again. Without this call the six publications further down would post none,
    // and the count would stay at 1.
    board.wakeTaken();
    // The argument is the last sequence the reader has already seen. Sequences start at 1, so 0
    // asks for everything kept, and read(3) after three publications gives nothing.
    BoardView view = board.read(0);
    ASSERT_EQ(view.newer.size(), 3u);
    EXPECT_EQ(view.newer.front().saved, "000001");
    EXPECT_EQ(view.newer.back().sequence, 3u);
    EXPECT_EQ(view.last->saved, "000003");
    EXPECT_TRUE(board.read(3).newer.empty());

    // More than the ring holds between two turns: the newest four, oldest first.
    for (int i = 4; i <= 9; ++i) {
        board.published({i % 2 ? 'M' : 'O', std::to_string(i), i % 2 == 1, time});
    }
    EXPECT_EQ(wakes, 2);
    // The reader has seen 3 and six more came, 4 to 9, but the ring holds four: 4 and 5 are gone
    // and the view starts at 6.
    view = board.read(3);
    ASSERT_EQ(view.newer.size(), 4u);
    EXPECT_EQ(view.newer.front().sequence, 6u);
    EXPECT_EQ(view.newer.back().saved, "9");
    EXPECT_EQ(view.newer.back().status, 'M');
}

// What a read copies under the tick's lock does not grow with the history kept: the newest
// alone for GET /weight, only what is newer for the event stream, nothing past the last.
TEST(PublicationBoard, ReadsCopyOnlyWhatIsNewerWhateverTheHistory) {
    const auto time = std::chrono::system_clock::now();
    for (const std::size_t history : {std::size_t{1}, std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(history);
        PublicationBoard board(history);
        // Five more than the ring holds, so that at each size, 1 included, old entries have been
        // overwritten before the reads begin.
        const std::uint64_t published = history + 5;
        for (std::uint64_t i = 1; i <= published; ++i) {
            board.published({'E', std::to_string(i), true, time});
        }
        const BoardView newest = board.readNewest();
        EXPECT_TRUE(newest.newer.empty());
        EXPECT_EQ(newest.last->saved, std::to_string(published));
        // Adding one to the largest sequence would wrap to 0, and everything kept would then count
        // as newer.
        EXPECT_TRUE(board.read(UINT64_MAX).newer.empty()) << "no wrap past the last sequence";
        EXPECT_TRUE(board.read(published).newer.empty());
        const BoardView one = board.read(published - 1);
        ASSERT_EQ(one.newer.size(), 1u);
        EXPECT_EQ(one.newer.front().sequence, published);
    }
}

TEST(PublicationBoard, ThePortWakesOnlyWhenItChanges) {
    PublicationBoard board;
    int wakes = 0;
    board.setWake([&wakes] { ++wakes; });
    // The counts add up over the rows. The first call wakes although the port is closed, because
    // the name goes from empty to COM1; a repeated state adds nothing, and a new name or a new
    // open state adds one.
    const struct {
        const char* name;
        bool open;
        int wakes;  // after the call, with every wake taken
    } ticks[] = {
        {"COM1", false, 1}, {"COM1", false, 1}, {"COM1", true, 2},
        {"COM1", true, 2},  {"COM2", true, 3},  {"COM2", false, 4},
    };
    for (const auto& tick : ticks) {
        board.portChecked(tick.name, tick.open);
        // Taken after each tick, so that a count that stays put means nothing changed, and not
        // that an earlier wake was still pending.
        board.wakeTaken();
        EXPECT_EQ(wakes, tick.wakes) << tick.name << " " << tick.open;
    }
    const PortRecord port = board.read(0).port;
    EXPECT_EQ(port.name, "COM2");
    EXPECT_FALSE(port.open);
    // One for each change: COM1 closed, COM1 open, COM2 open, COM2 closed. Port changes are
    // counted apart from publications, so there is still no last publication below.
    EXPECT_EQ(port.change, 4u);
    EXPECT_FALSE(board.read(0).last.has_value());
}

}  // namespace
}  // namespace tolvek
