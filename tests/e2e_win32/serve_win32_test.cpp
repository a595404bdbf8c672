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
#include "support/served_checks.h"
#include "support/served_port.h"

namespace tolvek::e2e {
namespace {

using test::httpGet;

// The program serving on a free port, COM1 at 8N1 (what Wine's pseudo-terminals carry).
class WindowsServed {
  public:
    // Returns only once the server's address is in the log, so a test can connect at once. Port 0
    // leaves the choice of a free port to the system, and the real number is read back from the
    // log. A failure is thrown because gtest's ASSERT macros cannot be used in a constructor.
    explicit WindowsServed(std::vector<std::string> extraArgs = {}) {
        // Written before the start: without it the program would stop at the message that asks for
        // the configuration.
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
    // Writes the frame once and polls the weight file. `expected` must differ from what the file
    // already holds: with 001250 there, sending E001250 again would succeed on the old bytes
    // before the frame is read.
    bool publishes(const std::string& frame, const std::string& expected) {
        wine.com1().write(frame);
        return waitUntil([&] { return weight() == expected; }, kFewTicks);
    }

    // Declared before the program, so it is destroyed after it: the process handle goes first,
    // then the session it runs in.
    WineSession wine;
    std::unique_ptr<test::SpawnedProcess> program;
    std::uint16_t port = 0;
};

TEST(WindowsServe, WeightAndEventsMatchTheWeightFileAndOriginsAreJudged) {
    WindowsServed served({"--allow-origin", "http://shop.example"});
    // The shared checks know nothing of Wine: the first function puts a frame through COM1 and
    // waits for the file, the second reads the file that the served answers are compared with.
    test::expectEachStatusServed(
        served.port,
        [&served](const std::string& frame, const std::string& expected) {
            return served.publishes(frame, expected);
        },
        [&served] { return served.weight(); }, TOLVEK_VERSION);

    // The third argument is a raw header line, so it carries its own CR LF. The allowed origin
    // comes back in the answer's header, while any other gets 403.
    const test::HttpResponse allowed =
        httpGet(served.port, "/weight", "Origin: http://shop.example\r\n");
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), "http://shop.example");
    EXPECT_EQ(httpGet(served.port, "/weight", "Origin: http://other.example\r\n").status, 403);
    EXPECT_TRUE(served.program->running()) << served.wine.log();
}

TEST(WindowsServe, EachClassOfBadRequestGetsItsStatus) {
    WindowsServed served;
    test::expectEachBadRequestAnswered(served.port);
}

TEST(WindowsServe, AStalledClientAndTwoHundredStreamsLeaveTheTicksPublishing) {
    WindowsServed served;
    // The publishing function succeeds only when the weight file changes, so it also shows that
    // ticks go on while the clients are connected.
    test::expectStreamsFollowPastAStalledClient(
        served.port,
        [&served](const std::string& frame, const std::string& expected) {
            return served.publishes(frame, expected);
        },
        {"000111", "000222"});
    EXPECT_TRUE(served.program->running()) << served.wine.log();
}

TEST(WindowsServe, TheStatusPageInABrowserFollowsTheWeightFile) {
    WindowsServed served;
    ASSERT_TRUE(served.publishes("E001250\r\n", "001250")) << served.wine.log();
    test::HeadlessBrowser browser("http://127.0.0.1:" + std::to_string(served.port) + "/");
    // Reads the page's text afresh on each poll. The page is opened once and never reloaded here,
    // so the second weight can only appear if the page updates itself.
    const auto shown = [&browser] {
        return browser.evaluate("document.getElementById('weight').textContent");
    };
    EXPECT_TRUE(waitUntil([&] { return shown() == served.weight(); }, kFewTicks)) << shown();
    // Must stop the test on failure: with the file still at 001250, the page would match it and
    // the last check would pass without any change.
    ASSERT_TRUE(served.publishes("E002500\r\n", "002500")) << served.wine.log();
    EXPECT_TRUE(waitUntil([&] { return shown() == served.weight(); }, kFewTicks)) << shown();
}

}  // namespace
}  // namespace tolvek::e2e
