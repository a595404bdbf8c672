// --live on Qt: the port's descriptor is watched while the port is open, frames are published
// as their line ends arrive (with the tick held off), the tick shows the bytes in the label,
// and a device found gone by a live read is reported in the error box and leaves nothing
// watched.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <sstream>
#include <string>

#include "support/pty_pair.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/qt_program.h"

namespace tolvek {
namespace {

constexpr int kAnHour = 3600 * 1000;

class LiveModeTest : public ::testing::Test {
  protected:
    LiveModeTest() {
        test::qtApplication();
        test::writeBytes(dir.file("ConfigPorta.txt"), "mode:com1,4800,n,8,1\r\n");
        Options options;
        options.dir = dir.path().string();
        options.ports = {{"COM1", pty.slavePath()}};
        options.publishing.live = true;
        program = std::make_unique<QtProgram>(options, overflow);
    }

    // Runs the program, calling `step` every few milliseconds inside whichever event loop
    // runs, until it returns true; then the program ends. Gives up after a deadline.
    void runUntil(std::function<bool()> step) {
        auto* poll = new QTimer(&program->window());
        QObject::connect(poll, &QTimer::timeout, [this, poll, step] {
            if (step()) {
                poll->stop();
                program->requestEnd();
            }
        });
        poll->start(5);
        QTimer::singleShot(20000, &program->window(), [this] {
            ADD_FAILURE() << "deadline passed";
            program->requestEnd();
        });
        EXPECT_EQ(program->run(), 0);
    }

    // True once the first tick has opened the port; the ticks are then held off for an hour.
    bool portOpenedAndTicksHeld() {
        if (!program->form().ComPort1->Connected()) {
            return false;
        }
        program->form().Timer1->setInterval(kAnHour);
        return true;
    }

    test::TempDir dir;
    test::PtyPair pty;
    std::ostringstream overflow;
    std::unique_ptr<QtProgram> program;
};

TEST_F(LiveModeTest, FramesArePublishedBetweenTicksAndTheNextTickShowsTheirBytes) {
    ASSERT_NE(program->arrivals(), nullptr);
    EXPECT_EQ(program->arrivals()->watched(), -1);  // nothing before the port opens
    int stage = 0;
    runUntil([&] {
        switch (stage) {
            case 0:
                if (!portOpenedAndTicksHeld()) {
                    return false;
                }
                EXPECT_GE(program->arrivals()->watched(), 0);
                pty.write("E000111\r\nE0002");
                pty.write("22\r\n");
                ++stage;
                return false;
            default:
                if (test::readBytes(dir.file("Peso.txt")) != "000222") {
                    return false;
                }
                EXPECT_EQ(program->form().Memo1->Text(), "000222");
                EXPECT_EQ(program->form().Label1->Caption(), "");  // the first tick's, none since
                program->application().dispatchTick(*program->form().Timer1);
                EXPECT_EQ(program->form().Label1->Caption(), "E000111\r\nE000222\r\n");
                EXPECT_EQ(program->window().label().text(), "E000111\nE000222\n");
                return true;
        }
        return true;
    });
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(program->formAlive());
    EXPECT_EQ(program->arrivals()->watched(), -1);  // the port closed with the form
}

TEST_F(LiveModeTest, ADeviceFoundGoneIsReportedInTheErrorBoxAndNothingStaysWatched) {
    int stage = 0;
    runUntil([&] {
        if (stage == 0) {
            if (!portOpenedAndTicksHeld()) {
                return false;
            }
            pty.closeSlave();
            pty.closeMaster();  // the line hangs up: the descriptor turns readable
            ++stage;
            return false;
        }
        const std::vector<QDialog*> open = program->boxes().openBoxes();
        if (open.empty()) {
            return false;
        }
        auto* box = qobject_cast<QMessageBox*>(open.back());
        EXPECT_TRUE(box != nullptr && box->text().startsWith("ReadFile function failed"))
            << (box != nullptr ? box->text().toStdString() : "not an error box");
        EXPECT_FALSE(program->form().ComPort1->Connected());
        EXPECT_EQ(program->arrivals()->watched(), -1);
        return true;
    });
}

}  // namespace
}  // namespace tolvek
