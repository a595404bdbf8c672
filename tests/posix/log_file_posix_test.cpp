// The change log's file on POSIX, beyond the cases both layers share (shared/log_file_test.cpp):
// the failures only POSIX produces, each returned naming its call instead of raised.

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

// Failures only POSIX produces: a full device, and a FIFO with no reader, which would block a
// plain open and is refused at once instead.
TEST(LogFilePosix, FullDeviceAndFifoComeBackNamingTheCall) {
    test::TempDir dir;
    EXPECT_EQ(createLogFile("/dev/full")->append(kHeader, "a\r\n"),
              (LogWriteFailure{"write", ENOSPC, "No space left on device"}));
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
