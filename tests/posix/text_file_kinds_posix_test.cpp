// The program's two files must be regular files: a FIFO, a device or a socket at either name
// fails at once as access denied instead of holding the tick, and a read never goes past the
// size the file had when it was opened.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "platform/posix/inout_error_code_posix.h"
#include "platform/posix/unique_fd_posix.h"
#include "platform/text_files.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

// A socket bound at `path`, standing there while this lives.
UniqueFd boundSocket(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    return fd;
}

struct Kind {
    const char* what;
    std::function<void(const std::string& path)> make;
};

const Kind kKinds[] = {
    {"a FIFO without a writer",
     [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
    {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    {"a link to /dev/null", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
};

// Puts each kind of file in turn at `path`, a socket last, and runs `check` with its name.
template <typename Check>
void atEachKind(const std::string& path, Check check) {
    for (const Kind& kind : kKinds) {
        kind.make(path);
        check(kind.what);
        fs::remove(path);
    }
    const UniqueFd socket = boundSocket(path);
    check("a socket");
}

TEST(TextFileKinds, ReadingAnythingButARegularFileIsAccessDenied) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    auto check = [&](const char* what) {
        try {
            readFileInBlocks(path, [](std::string_view) { return true; });
            ADD_FAILURE() << what << ": read";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), 5) << what;
            EXPECT_EQ(e.message(), inOutErrorText(5)) << what;
        }
        EXPECT_FALSE(fileExists(path)) << what;
        EXPECT_FALSE(createMissingTextFile(path)) << what;  // the name is taken: left as it is
    };
    atEachKind(path, check);
}

TEST(TextFileKinds, SavingOverAnythingButARegularFileIsRefusedAndLeavesIt) {
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    auto check = [&](const char* what) {
        const auto before = fs::symlink_status(path).type();
        try {
            replaceFileContent(path, "001250");
            ADD_FAILURE() << what << ": saved";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.message(), "Cannot create file \"" + path + "\". Permission denied")
                << what;
        }
        EXPECT_EQ(fs::symlink_status(path).type(), before) << what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"}) << what;
    };
    atEachKind(path, check);
}

// A file that grows while it is read (each block read appends one more) is read up to the
// size it had at the opening: the read ends however fast the file grows.
TEST(TextFileKinds, ReadingStopsAtTheSizeTheFileHadWhenOpened) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    const std::string start(3 * kFileBlockSize + 10, 'a');
    test::writeBytes(path, start);
    std::string read;
    readFileInBlocks(path, [&](std::string_view block) {
        read.append(block);
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string(kFileBlockSize, 'b');
        return true;
    });
    EXPECT_EQ(read, start);
}

}  // namespace
}  // namespace tolvek
