#include "app/form_layout.h"

#include <gtest/gtest.h>

namespace tolvek {
namespace {

TEST(FormLayout, FontHeightFollowsTheScreensResolution) {
    const struct {
        int pixelsPerInch;
        int fontHeight;
    } cases[] = {{96, 11}, {120, 14}, {144, 17}, {192, 22}, {72, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(fontPixelHeight(c.pixelsPerInch), c.fontHeight) << c.pixelsPerInch;
    }
}

TEST(FormLayout, ComponentsScaleByTheTextHeightsRatio) {
    EXPECT_EQ(scaledBounds(kMemo1Bounds, 13, 13), kMemo1Bounds);
    EXPECT_EQ(scaledBounds(kMemo1Bounds, 16, 13), (Bounds{98, 10, 228, 80}));
    EXPECT_EQ(scaledBounds(kLabel1Bounds, 16, 13), (Bounds{10, 10, 39, 16}));
    EXPECT_EQ(scaledBounds(kLabel1Bounds, 10, 13), (Bounds{6, 6, 25, 10}));
}

}  // namespace
}  // namespace tolvek
