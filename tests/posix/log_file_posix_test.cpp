// The change log's file on POSIX, beyond the cases both layers share (shared/log_file_test.cpp):
// the failures only POSIX produces, each returned naming its call instead of raised. Links at
// the log's name: log_file_links_posix_test.cpp.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/log_files.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

constexpr char kHeader[] = "time,status,weight\r\n";

// Only a regular file is the log: a device, a FIFO (with or without a reader) and a socket at its
// name are refused as access denied at once, naming the call whose answer refused them, and
// nothing is written into them.
TEST(LogFilePosix, DevicesFifosAndSocketsAreRefusedAtOnceNamingTheCall) {
    test::TempDir dir;
    const std::string lonelyFifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(lonelyFifo.c_str(), 0600), 0);
    const std::string readFifo = dir.file("read-fifo");
    ASSERT_EQ(::mkfifo(readFifo.c_str(), 0600), 0);
    const int reader = ::open(readFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string socketPath = dir.file("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* what;
        std::string path;
        const char* call;
    } cases[] = {
        {"a device that takes any write", "/dev/null", "fstat"},
        {"a full device", "/dev/full", "fstat"},
        {"a FIFO without a reader", lonelyFifo, "open"},
        {"a FIFO with a reader", readFifo, "fstat"},
        {"a socket", socketPath, "open"},
    };
    for (const auto& c : cases) {
        const auto failure = createLogFile(c.path)->append(kHeader, "a\r\n");
        EXPECT_EQ(failure ? failure->call + " " + std::to_string(failure->code) + " " +
                                failure->systemText
                          : "written",
                  std::string(c.call) + " " + std::to_string(EACCES) + " Permission denied")
            << c.what;
    }
    char block[8];
    EXPECT_LE(::read(reader, block, sizeof block), 0) << "nothing went into the FIFO";
    ::close(reader);
    ::close(listener);
}

// A write that stores nothing (the file size limit reached) comes back naming write.
TEST(LogFilePosix, FailedWriteComesBackNamingTheCall) {
    test::TempDir dir;
    const std::string path = dir.file("pesos.csv");
    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        const rlimit nothing{0, 0};
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &nothing) != 0) {
            return 2;
        }
        const auto failure = createLogFile(path)->append(kHeader, "a\r\n");
        report = failure ? failure->call + " " + std::to_string(failure->code) : "written";
        return 0;
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "write " + std::to_string(EFBIG));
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
