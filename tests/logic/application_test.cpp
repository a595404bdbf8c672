#include "app/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/timer.h"
#include "scale/com_port_types.h"

namespace tolvek {
namespace {

// Boxes that, while "open", let the test run further ticks nested inside them, as a box's
// own event loop would; they return when the test's nested work is done.
class NestingPresenter : public BoxPresenter {
  public:
    std::function<void()> whileOpen;
    std::vector<std::string> shown;
    int deepest = 0;
    int open = 0;
    int closeAllCalls = 0;

    void showErrorBox(const std::string& text) override { show("error: " + text); }
    void showMessageDialog(const std::string& text) override { show("message: " + text); }
    void closeAllBoxes() override { ++closeAllCalls; }

  private:
    void show(std::string text) {
        shown.push_back(std::move(text));
        ++open;
        deepest = std::max(deepest, open);
        if (whileOpen) {
            whileOpen();
        }
        --open;
    }
};

class Application : public ::testing::Test {
  protected:
    NestingPresenter boxes;
    std::ostringstream overflow;
    TApplication app{boxes, overflow};
    TTimer timer;
};

TEST_F(Application, FailureLeavingATickGoesToAnErrorBoxWithTheFullStopRule) {
    timer.setOnTimer([] { throw EInOutError(5); });
    app.dispatchTick(timer);
    timer.setOnTimer([] { throw EComPort(CE_OpenFailed, 2); });
    app.dispatchTick(timer);
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{
                               "error: File access denied.",
                               "error: Unable to open com port (Error: 2)",
                           }));
    EXPECT_EQ(app.openBoxes(), 0);
}

TEST_F(Application, TicksRunNestedWhileBoxesWaitAndAtMostTenStandOpen) {
    int cycles = 0;
    timer.setOnTimer([&] {
        ++cycles;
        throw EComPort(CE_OpenFailed, 2);
    });
    // The topmost box keeps delivering ticks until 14 cycles have run.
    boxes.whileOpen = [&] {
        while (cycles < 14) {
            app.dispatchTick(timer);
        }
    };
    app.dispatchTick(timer);

    EXPECT_EQ(cycles, 14);
    EXPECT_EQ(boxes.deepest, kMaxOpenBoxes);
    EXPECT_EQ(boxes.shown.size(), 10u);
    // The tick at the cap still ran a whole cycle; its failure went to standard error.
    const std::string line = "Tolvek1s: Unable to open com port (Error: 2)\n";
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        expected += line;
    }
    EXPECT_EQ(overflow.str(), expected);
    EXPECT_EQ(app.openBoxes(), 0);
}

// Standard error that failed once (a pipe whose reader has gone) is tried again each time.
TEST_F(Application, OverflowGoesOnAfterAFailedWrite) {
    int cycles = 0;
    timer.setOnTimer([&] {
        ++cycles;
        throw EComPort(CE_OpenFailed, 2);
    });
    boxes.whileOpen = [&] {
        while (cycles < 12) {
            overflow.setstate(std::ios::badbit);
            app.dispatchTick(timer);
        }
    };
    app.dispatchTick(timer);
    EXPECT_EQ(overflow.str(),
              "Tolvek1s: Unable to open com port (Error: 2)\n"
              "Tolvek1s: Unable to open com port (Error: 2)\n");
}

TEST_F(Application, MessagesShareTheCapAndReportWhetherTheyOpened) {
    int attempts = 0;
    std::vector<bool> opened;  // in the order the calls returned: innermost first
    boxes.whileOpen = [&] {
        while (attempts < 11) {
            ++attempts;
            opened.push_back(app.messageDlg("Configure"));
        }
    };
    ++attempts;
    opened.push_back(app.messageDlg("Configure"));
    EXPECT_EQ(opened, std::vector<bool>(
                          {false, true, true, true, true, true, true, true, true, true, true}));
    EXPECT_EQ(overflow.str(), "Tolvek1s: Configure\n");
}

TEST_F(Application, EndClosesTheBoxesOnceAndStopsFurtherTicksAndBoxes) {
    int cycles = 0;
    timer.setOnTimer([&] { ++cycles; });
    app.terminate();
    app.terminate();
    EXPECT_EQ(boxes.closeAllCalls, 1);
    app.dispatchTick(timer);
    app.showException("late");
    EXPECT_FALSE(app.messageDlg("late"));
    EXPECT_EQ(cycles, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(overflow.str().empty());
}

}  // namespace
}  // namespace tolvek
