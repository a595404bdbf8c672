// The status page in a real browser: Debian's chromium, headless, loads the page from the
// running program; what the page shows is compared with Peso.txt, then again after the scale
// changes its weight (the page follows through /events without being reloaded).

#include <gtest/gtest.h>

#include <string>

#include "e2e/serve_run.h"
#include "support/headless_browser.h"

namespace tolvek::e2e {
namespace {

TEST(StatusPageInABrowser, ShowsTheWeightFileAndFollowsItsChanges) {
    ServedProgram served;
    ASSERT_TRUE(served.publishes("E001250\r\n", "001250")) << served.log();
    test::HeadlessBrowser browser("http://127.0.0.1:" + std::to_string(served.port) + "/");
    const auto shown = [&browser](const char* id) {
        return browser.evaluate(std::string("document.getElementById('") + id + "').textContent");
    };
    EXPECT_TRUE(waitUntil([&] { return shown("weight") == served.weight(); }, kFewTicks))
        << shown("weight");
    EXPECT_EQ(shown("status"), "Stable weight");
    EXPECT_EQ(shown("port"), "com1 (open)");
    EXPECT_EQ(shown("link"), "live");

    ASSERT_TRUE(served.publishes("M002500\r\n", "002500")) << served.log();
    EXPECT_TRUE(waitUntil([&] { return shown("weight") == served.weight(); }, kFewTicks))
        << shown("weight");
    EXPECT_EQ(shown("status"), "Weight in motion");

    ASSERT_TRUE(served.publishes("O000000\r\n", "- - - - - -")) << served.log();
    EXPECT_TRUE(waitUntil([&] { return shown("weight") == served.weight(); }, kFewTicks))
        << shown("weight");
    EXPECT_EQ(shown("status"), "No weight (the scale shows dashes)");
}

}  // namespace
}  // namespace tolvek::e2e
