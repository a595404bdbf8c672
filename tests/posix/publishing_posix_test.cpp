/*
 * Publishes scale frames through a memo to the weight file and checks that the file changes as a
 * whole or not at all, with no stray file left beside it. Refused and failed saves run in a child
 * process, because a dropped user or a lowered limit would otherwise stay with the test process;
 * the child answers with an exit code and a report string. The last test reads the file from a
 * second thread while the main one keeps saving.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/memo.h"
#include "base/failure.h"
#include "support/child_process.h"
#include "support/publish_cycle.h"
#include "support/temp_dir.h"
#include "weight/scale_frame.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

const std::string kLineBreak = "\x0D\x0A";
const std::string kDash = std::string(kDashText);
using test::publishAndCheck;

using Publishing = test::PublishingTest;

TEST_F(Publishing, SameWeightReplacesTheFileEveryCycle) {
    // No real file has inode 0, so the first comparison passes. Later ones look only at the file
    // just replaced, since the number of an older, deleted file may be used again.
    ino_t previous = 0;
    for (int cycle = 0; cycle < 5; ++cycle) {
        publishAndCheck("E001250", memo, weightPath);
        struct stat status {};
        ASSERT_EQ(::stat(weightPath.c_str(), &status), 0);
        // A new file is put in place on every save, never the same one kept or rewritten.
        EXPECT_NE(status.st_ino, previous) << "cycle " << cycle;
        previous = status.st_ino;
        EXPECT_EQ(test::readBytes(weightPath), "001250");
    }
}

// The save is refused before anything is touched; the check after it does not run.
void expectReadOnlyRefused(const test::ChildOutcome& outcome, const test::TempDir& dir) {
    const std::string weightPath = dir.file("Peso.txt");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    // The memo already shows 001260 although the file keeps 001250: the memo is set before the
    // save is tried.
    EXPECT_EQ(outcome.report,
              "Cannot create file \"" + weightPath + "\". Permission denied|memo 001260");
    EXPECT_EQ(test::readBytes(weightPath), "001250");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});
}

// Returns the child's exit code: 0 when the save was refused, 1 when it went through. The memo is
// declared outside the try block so that the handler can still report its text.
int publishReportingRefusal(const std::string& weightPath, std::string& report) {
    TMemo memo;
    try {
        publishAndCheck("E001260", memo, weightPath);
    } catch (const EFCreateError& e) {
        report = e.message() + "|memo " + memo.Text();
        return 0;
    }
    report = "saved";
    return 1;
}

TEST_F(Publishing, ReadOnlyWeightFileIsRefusedForAnUnprivilegedUser) {
    test::writeBytes(weightPath, "001250");
    ::chmod(weightPath.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0777);  // the folder would let the rename through
    expectReadOnlyRefused(test::runInChild([&](std::string& report) {
                              test::becomeUnprivileged();
                              return publishReportingRefusal(weightPath, report);
                          }),
                          dir);
}

TEST_F(Publishing, ReadOnlyWeightFileIsRefusedEvenForRoot) {
    test::writeBytes(weightPath, "001250");
    ::chmod(weightPath.c_str(), 0444);
    // The child keeps the test's user. Root passes the kernel's permission check whatever the
    // mode, so when run as root the refusal has to come from looking at the file's mode, not from
    // a failing open.
    expectReadOnlyRefused(test::runInChild([&](std::string& report) {
                              return publishReportingRefusal(weightPath, report);
                          }),
                          dir);
}

TEST_F(Publishing, FailedWriteKeepsTheOldWeight) {
    // Limit 0 stops the first byte; limit 3 leaves room for only "001" of the six, so a partly
    // written new file must be dropped too.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{3}}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        test::writeBytes(weightPath, "001250");
        const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
            const rlimit small{limit, limit};
            // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error
            // that can be reported. Exit code 2 keeps a failed setup apart from 1, a save that
            // wrongly succeeded.
            if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &small) != 0) {
                return 2;
            }
            try {
                publishAndCheck("E001260", memo, weightPath);
            } catch (const EWriteError& e) {
                report = e.message();
                return 0;
            }
            return 1;
        });
        EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
        EXPECT_EQ(outcome.report, "Stream write error");
        EXPECT_EQ(test::readBytes(weightPath), "001250");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});
    }
}

TEST_F(Publishing, ConcurrentReaderSeesOnlyWholeContents) {
    // Must come before the reader starts, or its first open could find no file and be recorded as
    // "<missing>".
    publishAndCheck("", memo, weightPath);  // created holding CR LF
    // No empty weight among the frames: an empty read would be a file caught half written.
    const std::set<std::string> whole = {kLineBreak, "001250", "12", kDash};
    std::atomic<bool> saving{true};
    std::atomic<int> reads{0};
    // Needs no lock: only the reader thread adds to it, and the main thread looks at it after the
    // join.
    std::vector<std::string> seen;  // anything that is not a whole content
    std::thread reader([&] {
        while (saving.load()) {
            // Opened anew each turn, because a descriptor kept open would go on showing the
            // replaced file.
            const int fd = ::open(weightPath.c_str(), O_RDONLY | O_CLOEXEC);
            // A missing file counts as a fault as well: a replacement must leave no moment without
            // the name. Such a turn is not added to reads.
            if (fd < 0) {
                seen.push_back("<missing>");
                continue;
            }
            char block[64];
            const ssize_t got = ::read(fd, block, sizeof block);
            ::close(fd);
            const std::string content(block, got < 0 ? 0 : static_cast<std::size_t>(got));
            if (got < 0 || whole.count(content) == 0) {
                seen.push_back(content);
            }
            reads.fetch_add(1);
        }
    });
    // Thousands of saves, going on until the reader has had thousands of turns as well.
    const char* const frames[] = {"E001250", "O000000", "M12"};
    // At least 3000 saves, then more until the reader has 3000 reads. The cap of 1000000 ends the
    // loop if the reader makes no headway, and the count check below then fails.
    for (int cycle = 0; cycle < 3000 || (reads.load() < 3000 && cycle < 1000000); ++cycle) {
        publishAndCheck(frames[cycle % 3], memo, weightPath);
    }
    saving = false;
    reader.join();
    EXPECT_GE(reads.load(), 3000);
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(seen.empty()) << "first odd content: " << testing::PrintToString(seen.front());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});
}

}  // namespace
}  // namespace tolvek
