/*
 * Passes scale readings one at a time through publishAndCheck, then compares the memo's text and
 * the weight file's bytes with what each should leave. A reading's first byte is its status, which
 * decides whether both change, only the memo or neither. In the cycle test the memo and the file
 * carry over from one call to the next, so the order of its rows matters; the status table gives
 * each row a new memo and a rewritten file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/memo.h"
#include "support/publish_cycle.h"
#include "support/temp_dir.h"
#include "weight/scale_frame.h"

namespace tolvek {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kInitialMemo = TMemo().Text();
const std::string kLineBreak = "\x0D\x0A";
const std::string kDash = std::string(kDashText);
const std::string kQuotedDash = std::string(kQuotedDashText);
using test::publishAndCheck;

using Publishing = test::PublishingTest;

TEST_F(Publishing, WorkedExampleCycleByCycle) {
    // The first row finds no weight file, so one is created with just a line break although
    // nothing was read. In E01\r\n45 the line break counts among the six characters after the
    // status and is saved with them. 250\r\nE001260 begins with no status, so the E further on is
    // not looked for.
    const struct {
        std::string scaleText;
        std::string memoText;
        std::string fileBytes;
    } cycles[] = {
        {"", kInitialMemo, kLineBreak},
        {"E001250\r\nE0012", "001250", "001250"},
        {"A001250\r\n", kQuotedDash, "001250"},
        {"250\r\nE001260", kQuotedDash, "001250"},
        {"O000000", kDash, "- - - - - -"},
        {"e001270", kDash, kDash},
        {"M0013", "0013", "0013"},
        {"E01\r\n45", "01\r\n45", "01\r\n45"},
        {"D", "", ""},
    };
    int number = 0;
    for (const auto& cycle : cycles) {
        SCOPED_TRACE("cycle " + std::to_string(++number));
        publishAndCheck(cycle.scaleText, memo, weightPath);
        EXPECT_EQ(memo.Text(), cycle.memoText);
        EXPECT_EQ(test::readBytes(weightPath), cycle.fileBytes);
    }
    // The cycles must leave no second file beside the weight file.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});
}

TEST_F(Publishing, EachStatusAndWhatItPublishes) {
    const std::string kOld = "old";
    // The literals are split because the digits after \0, or the E after \x02, would otherwise be
    // read as part of the escape. The s suffix keeps what follows the zero byte, which ends the
    // weight: E12, a zero byte and 456 publish 12.
    const struct {
        std::string scaleText;
        std::string memoText;   // the memo starts as kInitialMemo
        std::string fileBytes;  // the file starts as kOld
    } cases[] = {
        {"E0123456789", "012345", "012345"},
        {"M12", "12", "12"},
        {"D001250", "001250", "001250"},
        {"F001250", "001250", "001250"},
        {"O001250", kDash, kDash},
        {"A001250", kQuotedDash, kOld},
        {"I001250", kQuotedDash, kOld},
        {"@001250", kQuotedDash, kOld},
        {"U001250", kQuotedDash, kOld},
        {"E12\0"
         "456"s,
         "12", "12"},
        {"E\0"
         "23456"s,
         "", ""},
        {"\x02"
         "E001250\r\n",
         kInitialMemo, kOld},
        {"\x80"
         "001250",
         kInitialMemo, kOld},
        {"e001250", kInitialMemo, kOld},
        {"m001250", kInitialMemo, kOld},
        {"d001250", kInitialMemo, kOld},
        {"f001250", kInitialMemo, kOld},
        {"o001250", kInitialMemo, kOld},
        {"a001250", kInitialMemo, kOld},
        {"i001250", kInitialMemo, kOld},
        {"u001250", kInitialMemo, kOld},
        {"", kInitialMemo, kOld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.scaleText));
        TMemo fresh;
        test::writeBytes(weightPath, kOld);
        publishAndCheck(c.scaleText, fresh, weightPath);
        EXPECT_EQ(fresh.Text(), c.memoText);
        EXPECT_EQ(test::readBytes(weightPath), c.fileBytes);
    }
}

TEST_F(Publishing, TypedMemoTextNeverReachesTheFile) {
    publishAndCheck("E001250", memo, weightPath);
    memo.userEdited("typed");
    publishAndCheck("A001250", memo, weightPath);
    memo.userEdited("typed");
    publishAndCheck("X", memo, weightPath);
    EXPECT_EQ(test::readBytes(weightPath), "001250");
    publishAndCheck("E001260", memo, weightPath);
    EXPECT_EQ(test::readBytes(weightPath), "001260");
}

TEST_F(Publishing, WeightFileDeletedBetweenCycles) {
    publishAndCheck("E001250", memo, weightPath);
    fs::remove(weightPath);
    publishAndCheck("E001260", memo, weightPath);
    EXPECT_EQ(test::readBytes(weightPath), "001260");
    fs::remove(weightPath);
    // Status A saves no weight, yet the missing file comes back holding a line break; D with
    // nothing after it saves an empty file.
    publishAndCheck("A001270", memo, weightPath);
    EXPECT_EQ(test::readBytes(weightPath), kLineBreak);
    fs::remove(weightPath);
    publishAndCheck("D", memo, weightPath);
    EXPECT_EQ(test::readBytes(weightPath), "");
}

}  // namespace
}  // namespace tolvek
