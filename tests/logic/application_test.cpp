#include "app/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/timer.h"
#include "base/failure.h"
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

// A failure that recurs while its box waits gets no second box: the tick runs its whole cycle
// and the line goes to standard error. Another failure opens its own box on top; once a box
// has been answered, the next failure of its kind opens one again.
TEST_F(Application, OneBoxStandsOpenForEachCause) {
    int cycles = 0;
    int errorNumber = 2;
    timer.setOnTimer([&] {
        ++cycles;
        throw EComPort(CE_OpenFailed, errorNumber);
    });
    boxes.whileOpen = [&] {
        if (cycles < 4) {  // three more ticks while the first box waits
            while (cycles < 4) {
                app.dispatchTick(timer);
            }
            errorNumber = 16;  // then another cause: its box opens on top of the first
            app.dispatchTick(timer);
        }
    };
    app.dispatchTick(timer);
    EXPECT_EQ(cycles, 5);
    EXPECT_EQ(boxes.deepest, 2);
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{
                               "error: Unable to open com port (Error: 2)",
                               "error: Unable to open com port (Error: 16)",
                           }));
    const std::string line = "Tolvek1s: Unable to open com port (Error: 2)\n";
    EXPECT_EQ(overflow.str(), line + line + line);
    EXPECT_EQ(app.openBoxes(), 0);

    // Answered: the same failure opens a box again.
    errorNumber = 2;
    app.dispatchTick(timer);
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown.back(), "error: Unable to open com port (Error: 2)");
}

// A line held back names the call that failed after the box's text; the box never names it.
// Failures that name no call, and anything else thrown, give the text alone.
TEST_F(Application, HeldBackLineNamesTheFailedCallAndTheBoxDoesNot) {
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string box;
        std::string line;
    } cases[] = {
        {"port failure naming its call", [] { throw EComPort(CE_OpenFailed, 2, "open"); },
         "Unable to open com port (Error: 2)", "Unable to open com port (Error: 2) [open]"},
        {"file failure naming its call", [] { throw EInOutError(5, "CreateFileA"); },
         "File access denied.", "File access denied. [CreateFileA]"},
        {"save failure naming its call", [] { throw EWriteError("write"); }, "Stream write error.",
         "Stream write error. [write]"},
        {"port failure naming no call", [] { throw EComPort(CEPortNotOpen, -24); },
         "Port Not Open.", "Port Not Open."},
        {"other exception", [] { throw std::runtime_error("bad allocation"); }, "bad allocation.",
         "bad allocation."},
    };
    for (const auto& c : cases) {
        NestingPresenter shown;
        std::ostringstream lines;
        TApplication application(shown, lines);
        TTimer failing;
        failing.setOnTimer(c.fail);
        shown.whileOpen = [&] {
            if (shown.open == 1) {
                application.dispatchTick(failing);  // the same cause while its box waits
            }
        };
        application.dispatchTick(failing);
        EXPECT_EQ(shown.shown, std::vector<std::string>{"error: " + c.box}) << c.what;
        EXPECT_EQ(lines.str(), "Tolvek1s: " + c.line + "\n") << c.what;
    }
}

// Different failures stack up to the cap; a tick at the cap still runs its whole cycle and its
// failure goes to standard error.
TEST_F(Application, TicksRunNestedWhileBoxesWaitAndAtMostTenStandOpen) {
    int cycles = 0;
    timer.setOnTimer([&] {
        ++cycles;
        throw EComPort(CE_OpenFailed, cycles);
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
    EXPECT_EQ(overflow.str(),
              "Tolvek1s: Unable to open com port (Error: 11)\n"
              "Tolvek1s: Unable to open com port (Error: 12)\n"
              "Tolvek1s: Unable to open com port (Error: 13)\n"
              "Tolvek1s: Unable to open com port (Error: 14)\n");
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
        while (cycles < 3) {
            overflow.setstate(std::ios::badbit);
            app.dispatchTick(timer);
        }
    };
    app.dispatchTick(timer);
    EXPECT_EQ(overflow.str(),
              "Tolvek1s: Unable to open com port (Error: 2)\n"
              "Tolvek1s: Unable to open com port (Error: 2)\n");
}

// While a message dialog is open, a second one goes to standard error and reports that it did
// not open; error boxes still open on top of it, and it counts towards the cap.
TEST_F(Application, OneMessageAtATimeAndMessagesShareTheCap) {
    std::vector<bool> opened;  // in the order the calls returned: innermost first
    int errors = 0;
    boxes.whileOpen = [&] {
        if (boxes.open == 1) {
            opened.push_back(app.messageDlg("Configure"));
        }
        if (errors < 10) {  // each error box opens the next one inside it
            ++errors;
            app.showException("failure " + std::to_string(errors));
        }
    };
    opened.push_back(app.messageDlg("Configure"));
    EXPECT_EQ(opened, (std::vector<bool>{false, true}));
    EXPECT_EQ(boxes.deepest, kMaxOpenBoxes);
    EXPECT_EQ(boxes.shown.size(), 10u);  // the message and nine error boxes
    EXPECT_EQ(overflow.str(), "Tolvek1s: Configure\nTolvek1s: failure 10.\n");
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
