#include "scale/receive_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvek {
namespace {

TEST(ReceiveQueue, KeepsOldestAndDropsWhatArrivesWhileFull) {
    ReceiveQueue queue(8);
    EXPECT_EQ(queue.append(std::string("abcdef")), 6u);
    EXPECT_EQ(queue.take(4), "abcd");
    // Wraps around the end of the storage; only 6 of the 8 offered bytes fit.
    EXPECT_EQ(queue.append(std::string("ghijklmn")), 6u);
    EXPECT_EQ(queue.size(), 8u);
    EXPECT_EQ(queue.take(100), "efghijkl");
    EXPECT_EQ(queue.take(1), "");
}

}  // namespace
}  // namespace tolvek
