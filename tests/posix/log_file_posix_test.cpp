// The change log's file on POSIX: appended to across runs, the header only into an empty
// file, and every failure returned naming its call instead of raised.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "platform/log_files.h"

namespace tolvek {
namespace {

constexpr char kHeader[] = "time,status,weight\r\n";

// A new file and an emptied one get the header; a file with lines, kept from an earlier run
// (another LogFile on the same path), is only appended to.
TEST(LogFilePosix, HeaderIntoAnEmptyFileOnlyAndLinesAppendedAcrossRuns) {
    test::TempDir dir;
    const std::string path = dir.file("pesos.csv");
    EXPECT_EQ(createLogFile(path)->append(kHeader, "a\r\n"), std::nullopt);
    EXPECT_EQ(createLogFile(path)->append(kHeader, "b\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "a\r\nb\r\n");

    test::writeBytes(path, "");
    const auto log = createLogFile(path);
    EXPECT_EQ(log->append(kHeader, "c\r\n"), std::nullopt);
    EXPECT_EQ(log->append(kHeader, "d\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "c\r\nd\r\n");

    // Moved away meanwhile: made anew, with its header.
    std::filesystem::rename(path, dir.file("old.csv"));
    EXPECT_EQ(log->append(kHeader, "e\r\n"), std::nullopt);
    EXPECT_EQ(test::readBytes(path), std::string(kHeader) + "e\r\n");
}

TEST(LogFilePosix, FailuresComeBackNamingTheCall) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(createLogFile(dir.file("folder"))->append(kHeader, "a\r\n"),
              (LogWriteFailure{"open", EISDIR, "Is a directory"}));
    EXPECT_EQ(createLogFile(dir.file("missing/pesos.csv"))->append(kHeader, "a\r\n"),
              (LogWriteFailure{"open", ENOENT, "No such file or directory"}));
    EXPECT_EQ(createLogFile("/dev/full")->append(kHeader, "a\r\n"),
              (LogWriteFailure{"write", ENOSPC, "No space left on device"}));

    // A FIFO with no reader would block a plain open: refused at once instead.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(createLogFile(dir.file("fifo"))->append(kHeader, "a\r\n"),
              (LogWriteFailure{"open", ENXIO, "No such device or address"}));
}

// A folder this user may not write in, as an unprivileged user (root would be let in).
TEST(LogFilePosix, ReadOnlyFolderRefusesTheLogToAnUnprivilegedUser) {
    test::TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    const std::string path = dir.file("pesos.csv");
    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        const auto failure = createLogFile(path)->append(kHeader, "a\r\n");
        report = failure ? failure->call + " " + std::to_string(failure->code) : "written";
        return 0;
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "open " + std::to_string(EACCES));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tolvek
