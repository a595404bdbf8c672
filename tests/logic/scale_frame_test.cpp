#include "weight/scale_frame.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolvek {
namespace {

// The statuses that give the weight are those the publishing table shows it for; the dash of a
// silence ('-') and every other status, lower case included, are not.
TEST(ScaleStatus, OnlyTheWeightStatusesShowTheWeight) {
    for (const char status : std::string_view("EMDF")) {
        EXPECT_TRUE(showsWeight(status)) << status;
    }
    for (const char status : std::string_view("OAI@U-emdfx\0", 12)) {
        EXPECT_FALSE(showsWeight(status)) << static_cast<int>(status);
    }
}

}  // namespace
}  // namespace tolvek
