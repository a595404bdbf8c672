/*
 * Runs the form's timer tick by hand against pseudo-terminals and checks what each tick leaves in
 * the label, the memo, the weight file and the port. Most tests write the configuration line first
 * and let one tick open the port, so bytes sent afterwards are seen by the next tick. After
 * writing to the master they wait until the slave's queue holds every byte, since a tick shows
 * only what has arrived by then. The failure tests check that the stages after the failing one
 * left no trace.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "posix/poll_cycle_fixture_posix.h"
#include "support/open_descriptors.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

using test::PollCycle;

// No tick runs here. Other tests rely on the starting "Label1" and "Memo1" to tell a component no
// stage has touched from one that was emptied.
TEST_F(PollCycle, ComponentsStartAsStored) {
    EXPECT_EQ(form.Label1->Caption(), "Label1");
    EXPECT_EQ(form.Memo1->Text(), "Memo1");
    EXPECT_FALSE(form.ComPort1->Connected());
    EXPECT_EQ(form.Timer1->Interval(), 1000);
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(files.configPath, (dir.path() / "ConfigPorta.txt").string());
    EXPECT_EQ(files.weightPath, (dir.path() / "Peso.txt").string());
}

TEST_F(PollCycle, StagesRunInOrderAndPublishWhatArrived) {
    configure("mode:com1,9600,n,8,2");
    form.Timer1Timer();
    // Settings were given before the open; nothing had arrived, so the label is emptied and
    // the weight-file check created the missing file.
    EXPECT_TRUE(form.ComPort1->Connected());
    EXPECT_EQ(form.ComPort1->BaudRate(), br9600);
    EXPECT_EQ(form.ComPort1->StopBits(), sbTwoStopBits);
    EXPECT_EQ(form.Label1->Caption(), "");
    EXPECT_EQ(form.Memo1->Text(), "Memo1");
    EXPECT_EQ(test::readBytes(files.weightPath), "\r\n");

    pty.write("E001250\r\nE0012");
    // 14 is the whole write: 7 for the frame, 2 for CR LF and 5 for the unfinished second frame.
    // The label shows all of it, while the memo and the file get only the first frame's digits.
    ASSERT_TRUE(watch.waitQueued(14));
    form.Timer1Timer();
    EXPECT_EQ(form.Label1->Caption(), "E001250\r\nE0012");
    EXPECT_EQ(form.Memo1->Text(), "001250");
    EXPECT_EQ(test::readBytes(files.weightPath), "001250");
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(PollCycle, LabelIsCutAtNul) {
    configure("mode:com1,4800,n,8,1");
    form.Timer1Timer();
    // The literal is split because "\0125" would be read as the octal escape \012 followed by 5.
    // The length 7 keeps the bytes after the NUL, which the constructor without a length would
    // drop.
    pty.write(
        std::string("E00\0"
                    "125",
                    7));
    ASSERT_TRUE(watch.waitQueued(7));
    form.Timer1Timer();
    EXPECT_EQ(form.Label1->Caption(), "E00");
    // Publishing got the whole text; the memo, like the label, holds it up to the NUL.
    EXPECT_EQ(form.Memo1->Text(), "00");
    EXPECT_EQ(test::readBytes(files.weightPath), "00");
}

TEST_F(PollCycle, NoPortNameShowsTheMessageAndClosesWithoutTouchingThePort) {
    // The missing configuration file is created holding one empty line.
    form.Timer1Timer();
    EXPECT_EQ(test::readBytes(files.configPath), "\r\n");
    EXPECT_EQ(host.messages(),
              std::vector<std::string>{"Configure o Arquivo ConfigPorta Localizado no "
                                       "C:\\Tolvek,Ex:mode:com1,4800,n,8,2"});
    EXPECT_TRUE(host.closeRequested());
    // Nothing after the configuration stage ran: no device was opened or read.
    EXPECT_FALSE(form.ComPort1->Connected());
    EXPECT_EQ(serial.calls.total(), 0);
    EXPECT_TRUE(test::deviceIsFree(pty.slavePath()));
    EXPECT_EQ(form.Label1->Caption(), "Label1");
    EXPECT_EQ(form.Memo1->Text(), "Memo1");
    EXPECT_FALSE(weightFileExists());
}

TEST_F(PollCycle, ReadCountFollowsTheWindowsOuterHeight) {
    configure("mode:com1,4800,n,8,1");
    form.Timer1Timer();
    std::string queued;
    // A running alphabet makes a lost or repeated byte visible: the second read must begin at byte
    // 126, which is 'w' (126 % 26 = 22).
    for (int i = 0; i < 200; ++i) {
        queued.push_back(static_cast<char>('a' + i % 26));
    }
    pty.write(queued);
    ASSERT_TRUE(watch.waitQueued(200));
    form.Timer1Timer();
    EXPECT_EQ(form.Label1->Caption(), queued.substr(0, 126));
    form.Timer1Timer();
    EXPECT_EQ(form.Label1->Caption(), queued.substr(126));

    host.setOuterHeight(60);
    pty.write(queued);
    ASSERT_TRUE(watch.waitQueued(200));
    // The first 200 bytes were used up as 126 and 74, so the queue holds only the new ones. At
    // height 60 they come as 60, 60, 60 and 20, substr stopping at the end for the last.
    for (const std::size_t start : {0, 60, 120, 180}) {
        form.Timer1Timer();
        EXPECT_EQ(form.Label1->Caption(), queued.substr(start, 60));
    }
}

TEST_F(PollCycle, FailedReadSkipsTheShowAndEverythingAfterIt) {
    configure("mode:com1,4800,n,8,1");
    form.Timer1Timer();
    pty.write("E001250");
    ASSERT_TRUE(watch.waitQueued(7));
    form.Timer1Timer();
    ASSERT_EQ(form.Label1->Caption(), "E001250");
    // A tick that reaches the weight-file check creates a missing file, so its absence after the
    // failure proves that the check did not run.
    fs::remove(files.weightPath);

    pty.closeMaster();  // hang-up: the device is gone
    // rfind from position 0 can match only at the start, so this asks for a message beginning with
    // "Read".
    EXPECT_EQ(failureOfTick().rfind("Read", 0), 0u);
    EXPECT_EQ(form.Label1->Caption(), "E001250");
    EXPECT_EQ(form.Memo1->Text(), "001250");
    EXPECT_FALSE(weightFileExists());
    EXPECT_FALSE(form.ComPort1->Connected());
}

TEST_F(PollCycle, DestroyingTheFormClosesThePort) {
    configure("mode:com1,4800,n,8,1");
    // A second form, because the fixture's own lives until the test ends. That one is never ticked
    // here, so it adds no descriptor to the counts below.
    auto own = std::make_unique<TTolvek1s>(host, serial, osFiles, files);
    own->Timer1Timer();
    ASSERT_TRUE(own->ComPort1->Connected());
    pty.closeSlave();
    EXPECT_EQ(test::descriptorsOpenOn(pty.slavePath()), 2);  // the port and the watch
    own.reset();
    EXPECT_EQ(test::descriptorsOpenOn(pty.slavePath()), 1);
}

class AbsentPort : public PollCycle {
  protected:
    // The base is built before this class, so the name comes from a static function. It depends on
    // the seed and a function address, both fixed during a test, so the constructor, device() and
    // the destructor agree on one path.
    AbsentPort() : PollCycle((fs::temp_directory_path() / linkName()).string()) {}
    // Removes the link itself, not the terminal it points to, and does nothing when no link was
    // made.
    ~AbsentPort() override { fs::remove(device()); }
    static std::string linkName() {
        return "tolvek-absent-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(&linkName));
    }
    std::string device() const { return (fs::temp_directory_path() / linkName()).string(); }
};

TEST_F(AbsentPort, FailsEveryTickAndOpensAtTheFirstTickAfterTheDeviceAppears) {
    configure("mode:com1,4800,n,8,1");
    // Several ticks show that a failed open is tried afresh each time and stops the tick before
    // the label or the weight file is touched.
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(failureOfTick(), "Unable to open com port (Error: 2)");
        EXPECT_FALSE(form.ComPort1->Connected());
        EXPECT_EQ(form.Label1->Caption(), "Label1");
        EXPECT_FALSE(weightFileExists());
    }
    // Only the path changes: the same form and configuration must now open the port without being
    // rebuilt.
    fs::create_symlink(pty.slavePath(), device());
    EXPECT_EQ(failureOfTick(), "");
    EXPECT_TRUE(form.ComPort1->Connected());
    EXPECT_EQ(form.Label1->Caption(), "");
    EXPECT_TRUE(weightFileExists());
}

}  // namespace
}  // namespace tolvek
