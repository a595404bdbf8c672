#include "app/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvek {
namespace {

TEST(ErrorBoxText, FullStopOnlyAfterACharacterAboveIt) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"File access denied", "File access denied."},
        {"Unable to open com port (Error: 2)", "Unable to open com port (Error: 2)"},
        {"Stream write error.", "Stream write error."},
        {"", ""},
        {"Done!", "Done!"},
        {"trailing blank ", "trailing blank "},
        {"a,", "a,"},
        {"ends in slash/", "ends in slash/."},
        {"I/O error 32", "I/O error 32."},
        {"acento \xE9", "acento \xE9."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message;
    }
}

TEST(ApplicationErrorText, KindModulePlaceThenMessage) {
    EXPECT_EQ(applicationErrorText("EOSError", "tolvek1s", "0040A1B2", "pipe2 failed"),
              "Exception EOSError in module tolvek1s at 0040A1B2.\npipe2 failed.");
    EXPECT_EQ(applicationErrorText("EInOutError", "tolvek1s", "1", "Disk full."),
              "Exception EInOutError in module tolvek1s at 1.\nDisk full.");
}

}  // namespace
}  // namespace tolvek
