#pragma once
// The checks of the --serve end-to-end tests that hold alike for the Linux program and the
// Windows one: each is given the port the program serves on, how to have the scale publish a
// frame (true once the weight file holds what is expected) and what the weight file holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/http_client.h"
#include "support/wait_until.h"

namespace tolvek::test {

using Publish = std::function<bool(const std::string& frame, const std::string& expected)>;

inline std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

inline std::unique_ptr<HttpClient> openStream(std::uint16_t port, int receiveBuffer = 0) {
    auto client = std::make_unique<HttpClient>(port, receiveBuffer);
    client->send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return client;
}

// The published events of a stream (port events left out), each one's data.
inline std::vector<std::string> publishedEvents(const std::string& stream) {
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

// A frame of each status that saves, what the weight file then holds, and whether the JSON
// calls it a weight.
struct SavingFrame {
    const char* frame;
    char status;
    std::string file;
    const char* isWeight;
};

inline const std::vector<SavingFrame>& savingFrames() {
    static const std::vector<SavingFrame> frames = {
        {"E001250\r\n", 'E', "001250", "true"},       {"M001300\r\n", 'M', "001300", "true"},
        {"O000000\r\n", 'O', "- - - - - -", "false"}, {"D001400\r\n", 'D', "001400", "true"},
        {"F001500\r\n", 'F', "001500", "true"},
    };
    return frames;
}

// Each status the scale sends that saves: /weight and the event stream give the status, the
// weight file's text and the rest of the fields.
inline void expectEachStatusServed(std::uint16_t port, const Publish& publish,
                                   const std::function<std::string()>& weightFile,
                                   const std::string& version) {
    const auto stream = openStream(port);
    std::size_t count = 0;
    for (const SavingFrame& row : savingFrames()) {
        SCOPED_TRACE(row.frame);
        ASSERT_TRUE(publish(row.frame, row.file));
        ++count;
        // The service is told right after the file is replaced.
        std::string weight;
        ASSERT_TRUE(waitUntil([&] {
            weight = httpGet(port, "/weight").body;
            return jsonField(weight, "sequence") == std::to_string(count);
        }));
        ASSERT_TRUE(stream->readUntil([count](const std::string& b) {
            return publishedEvents(b).size() == count;
        })) << stream->received();
        for (const std::string& json : {weight, publishedEvents(stream->received()).back()}) {
            EXPECT_EQ(jsonField(json, "status"), quoted(std::string(1, row.status)));
            EXPECT_EQ(jsonField(json, "text"), quoted(weightFile()));
            EXPECT_EQ(jsonField(json, "isWeight"), row.isWeight);
            EXPECT_EQ(jsonField(json, "port"), "\"com1\"");
            EXPECT_EQ(jsonField(json, "portOpen"), "true");
            EXPECT_EQ(jsonField(json, "version"), quoted(version));
            EXPECT_EQ(jsonField(json, "time").size(), 31u) << jsonField(json, "time");
        }
    }
}

// Each class of bad or refused request gets its status, and the service answers on after them.
inline void expectEachBadRequestAnswered(std::uint16_t port) {
    const struct {
        const char* what;
        std::string request;
        int status;
    } rows[] = {
        {"malformed", "GET /weight HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"unknown path", "GET /secret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404},
        {"a delete", "DELETE /weight HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
        {"a put", "PUT /weight HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n", 405},
        {"a get of tare", "GET /tare HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
        {"a tare posted by another site",
         "POST /tare HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n"
         "Content-Length: 0\r\n\r\n",
         403},
        {"a large body",
         "GET /weight HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000000\r\n\r\n", 413},
        {"a large header",
         "GET /weight HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + std::string(20000, 'c') +
             "\r\n\r\n",
         431},
    };
    for (const auto& row : rows) {
        HttpClient client(port);
        client.send(row.request);
        EXPECT_EQ(client.response().status, row.status) << row.what;
    }
    EXPECT_EQ(httpGet(port, "/weight").status, 200);
}

// A client that never reads its stream and 200 readers: every frame is still published within
// the ticks, and every reader gets its event.
inline void expectStreamsFollowPastAStalledClient(std::uint16_t port, const Publish& publish,
                                                  const std::vector<std::string>& weights) {
    const auto stalled = openStream(port, 4096);
    std::vector<std::unique_ptr<HttpClient>> streams;
    for (int i = 0; i < 200; ++i) {
        streams.push_back(openStream(port));
    }
    for (const std::string& weight : weights) {
        ASSERT_TRUE(publish("E" + weight + "\r\n", weight));
        for (const auto& stream : streams) {
            ASSERT_TRUE(stream->readUntil([&weight](const std::string& b) {
                const auto events = publishedEvents(b);
                return !events.empty() && jsonField(events.back(), "text") == quoted(weight);
            })) << stream->received();
        }
    }
}

}  // namespace tolvek::test
