// A configuration file that is no regular file (a FIFO nobody writes, a link to /dev/zero, a
// socket) cannot hold the program: every tick ends with "File access denied." (the box on the
// first, a line on standard error naming the call that refused it on each later one, by the
// one-box-per-cause rule), the program keeps ticking, and SIGTERM ends it at once with exit
// code 0.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/e2e_run.h"
#include "platform/posix/unique_fd_posix.h"

namespace tolvek::e2e {
namespace {

struct ConfigKind {
    const char* name;
    // Puts the kind of file at `path`; what it returns stays open for the test's length.
    std::function<UniqueFd(const std::string& path)> make;
    const char* refusedBy;  // the call whose answer refuses it
};

class ConfigFileKind : public ::testing::TestWithParam<ConfigKind> {};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST_P(ConfigFileKind, EachTickFailsWithAccessDeniedAndTheProgramEndsOnRequest) {
    TempDir dir;
    const UniqueFd kept = GetParam().make(dir.file("ConfigPorta.txt"));
    SpawnedProcess program(programLaunch(dir, {"COM1=" + dir.file("absent")}));
    const std::string line =
        "Tolvek1s: File access denied. [" + std::string(GetParam().refusedBy) + "]\n";
    ASSERT_TRUE(waitUntil(
        [&] { return occurrences(readBytes(dir.file("program.log")), line) >= 2; }, kFewTicks))
        << readBytes(dir.file("program.log"));
    EXPECT_TRUE(program.running());

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForExit(5s)) << readBytes(dir.file("program.log"));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Peso.txt")));
}

UniqueFd fifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) {
        ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    }
    return UniqueFd();
}

UniqueFd linkToDevZero(const std::string& path) {
    std::filesystem::create_symlink("/dev/zero", path);
    return UniqueFd();
}

UniqueFd socketBoundAt(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "bind: " << std::strerror(errno);
    }
    return fd;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConfigFileKind,
                         ::testing::Values(ConfigKind{"Fifo", fifo, "fstat"},
                                           ConfigKind{"LinkToDevZero", linkToDevZero, "fstat"},
                                           ConfigKind{"Socket", socketBoundAt, "open"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvek::e2e
