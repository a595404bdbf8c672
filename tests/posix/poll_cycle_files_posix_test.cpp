// Whole poll cycles against the configuration file and the weight file: edits followed from
// one tick to the next, files that cannot be used, and the weight published through the
// whole chain from the line to the file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "posix/poll_cycle_fixture_posix.h"
#include "support/child_process.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

const std::string kConfigureText =
    "Configure o Arquivo ConfigPorta Localizado no C:\\Tolvek,Ex:mode:com1,4800,n,8,2";
const std::string kDash = "- - - - - -";
const std::string kQuotedDash = "\"- - - - - - \"";

class PollCycleFiles : public test::PollCycle {
  protected:
    // For ticks run in a forked child, where no test assertion may run: sends `bytes` as
    // the scale, runs one tick and describes its outcome, the memo and the weight file.
    std::string tickDescribed(const std::string& bytes) {
        if (!bytes.empty()) {
            pty.write(bytes);
            if (!watch.waitQueued(static_cast<int>(bytes.size()))) {
                return "bytes never arrived\n";
            }
        }
        const std::string outcome = outcomeOfTick();
        return (outcome.empty() ? "ok" : outcome) + " | memo " + form.Memo1->Text() + " | file " +
               (weightFileExists() ? "\"" + test::readBytes(files.weightPath) + "\"" : "absent") +
               "\n";
    }
};

TEST_F(PollCycleFiles, ConfigurationEditedWhileRunningIsFollowedAtTheNextTick) {
    configure("mode:com1,4800,n,8,2");
    form.Timer1Timer();
    EXPECT_EQ(test::lineRateOf(pty), 4800u);
    EXPECT_TRUE(test::twoStopBitsOn(pty));

    // A new rate and stop bits reach the open device at the next tick, without a reopen.
    configure("mode:com1,9600,n,8,1");
    form.Timer1Timer();
    EXPECT_EQ(test::lineRateOf(pty), 9600u);
    EXPECT_FALSE(test::twoStopBitsOn(pty));
    EXPECT_EQ(serial.calls.open, 1);

    // A last line naming COM2: the next tick moves to that device and lets the first go.
    const std::string twoLines = "mode:com1,9600,n,8,1\r\nmode:COM2,2400,n,8,2\r\n";
    test::writeBytes(files.configPath, twoLines);
    ASSERT_FALSE(test::deviceIsFree(pty.slavePath()));
    form.Timer1Timer();
    EXPECT_TRUE(test::deviceIsFree(pty.slavePath()));
    EXPECT_FALSE(test::deviceIsFree(pty2.slavePath()));
    EXPECT_EQ(test::lineRateOf(pty2), 2400u);
    EXPECT_TRUE(test::twoStopBitsOn(pty2));
    pty2.write("E000222");
    ASSERT_TRUE(watch2.waitQueued(7));
    form.Timer1Timer();
    EXPECT_EQ(form.Label1->Caption(), "E000222");
    EXPECT_EQ(test::readBytes(files.weightPath), "000222");

    // An empty last line added. The first tick that finds it takes it for a writer caught
    // half way and does nothing; when the next tick finds it again, the message and the
    // close follow, and nothing else of either tick runs.
    test::writeBytes(files.configPath, twoLines + "\r\n");
    pty2.write("E000333");
    ASSERT_TRUE(watch2.waitQueued(7));
    form.Timer1Timer();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_FALSE(host.closeRequested());
    form.Timer1Timer();
    EXPECT_EQ(host.messages(), std::vector<std::string>{kConfigureText});
    EXPECT_TRUE(host.closeRequested());
    EXPECT_EQ(form.Label1->Caption(), "E000222");
    EXPECT_EQ(test::readBytes(files.weightPath), "000222");
    EXPECT_EQ(watch2.queued(), 7);
}

TEST_F(PollCycleFiles, FolderNamedLikeTheConfigurationFileFailsEveryTickAndNeverOpensThePort) {
    fs::create_directory(files.configPath);
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        EXPECT_EQ(outcomeOfTick(), "EInOutError 5: File access denied");
    }
    EXPECT_EQ(serial.calls.total(), 0);
    EXPECT_TRUE(test::deviceIsFree(pty.slavePath()));
    EXPECT_FALSE(weightFileExists());
    EXPECT_EQ(form.Label1->Caption(), "Label1");
    EXPECT_TRUE(host.messages().empty());
    EXPECT_FALSE(host.closeRequested());
    EXPECT_TRUE(fs::is_directory(files.configPath));
}

// Under a file-size limit of 2 bytes the weight-file check can create its CR LF but a save of
// six bytes fails; so a weight file left absent after the failed save shows that the check
// did not run in that tick. The ticks run in a child, away from the test's own limits.
TEST_F(PollCycleFiles, FailedSaveEndsTheTickBeforeTheWeightFileCheck) {
    configure("mode:com1,4800,n,8,1");
    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        const rlimit small{2, 2};
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &small) != 0) {
            return 2;
        }
        report += tickDescribed("");
        fs::remove(files.weightPath);
        report += tickDescribed("E001250");
        report += tickDescribed("A001250");
        return 0;
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report,
              "ok | memo Memo1 | file \"\r\n\"\n"
              "EWriteError: Stream write error | memo 001250 | file absent\n"
              "ok | memo " +
                  kQuotedDash + " | file \"\r\n\"\n");
}

// A folder in which the program may not create files, with no weight file in it: every tick
// that reaches publishing fails, with the save's failure for a weight status and the weight-
// file check's for any other. Runs as an unprivileged user, since root may create anyway.
TEST_F(PollCycleFiles, FolderThatRefusesTheWeightFileFailsEveryTick) {
    configure("mode:com1,4800,n,8,1");
    ASSERT_EQ(::chmod(files.configPath.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);  // the child may open the line
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        report += tickDescribed("");
        report += tickDescribed("E001250");
        report += tickDescribed("A001250");
        return 0;
    });
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report,
              "EInOutError 5: File access denied | memo Memo1 | file absent\n"
              "EFCreateError: Cannot create file \"" +
                  files.weightPath +
                  "\". Permission denied | memo 001250 | file absent\n"
                  "EInOutError 5: File access denied | memo " +
                  kQuotedDash + " | file absent\n");
}

// The worked example of the publishing rules, each tick fed by what the scale sent before it.
TEST_F(PollCycleFiles, WorkedExampleThroughTheWholeCycle) {
    configure("mode:com1,4800,n,8,2");
    const struct {
        std::string sent;
        std::string memo;
        std::string file;
    } ticks[] = {
        {"", "Memo1", "\r\n"},
        {"E001250\r\nE0012", "001250", "001250"},
        {"A001250\r\n", kQuotedDash, "001250"},
        {"250\r\nE001260", kQuotedDash, "001250"},
        {"O000000", kDash, kDash},
        {"e001270", kDash, kDash},
        {"M0013", "0013", "0013"},
        {"E01\r\n45", "01\r\n45", "01\r\n45"},
        {"D", "", ""},
    };
    int number = 0;
    for (const auto& tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(++number));
        send(tick.sent);
        EXPECT_EQ(failureOfTick(), "");
        EXPECT_EQ(form.Label1->Caption(), tick.sent);
        EXPECT_EQ(form.Memo1->Text(), tick.memo);
        EXPECT_EQ(test::readBytes(files.weightPath), tick.file);
    }
}

}  // namespace
}  // namespace tolvek
