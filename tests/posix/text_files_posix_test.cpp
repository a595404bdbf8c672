// The text files on POSIX, beyond the cases both layers share (shared/text_files_test.cpp):
// errno's codes, permissions and owners kept, the replacement in place where the folder refuses
// the temporary file, and symbolic links.

#include "platform/text_files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "platform/posix/inout_error_code_posix.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Restores the process umask at the end of a test.
class UmaskFor {
  public:
    explicit UmaskFor(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskFor() { ::umask(previous_); }

  private:
    mode_t previous_;
};

TEST(TextFilesPosix, ErrnoMapsToInOutCodes) {
    const struct {
        int errnoValue;
        int code;
    } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
                 {EPERM, 5},  {EISDIR, 5},  {EROFS, 5},  {EIO, EIO},  {ENOSPC, ENOSPC}};
    for (const auto& c : cases) {
        EXPECT_EQ(inOutErrorCode(c.errnoValue), c.code) << c.errnoValue;
    }
}

TEST(TextFilesPosix, NewFileGetsPlainCreationPermissionsAndAReplacedOneKeepsItsOwn) {
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        UmaskFor umask(mask);
        fs::remove(path);
        replaceFileContent(path, "001250");
        EXPECT_EQ(modeOf(path), 0666 & ~mask) << "umask " << mask;
        for (const mode_t kept : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
            ::chmod(path.c_str(), kept);
            replaceFileContent(path, "001260");
            EXPECT_EQ(test::readBytes(path), "001260");
            EXPECT_EQ(modeOf(path), kept) << "umask " << mask;
        }
    }
}

// Run as root, which may give a file to anyone: a reader under another account keeps access.
TEST(TextFilesPosix, ReplacedFileKeepsItsOwnerAndGroup) {
    ASSERT_EQ(::geteuid(), 0u) << "giving a file to another owner needs root (CI runs as root)";
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    test::writeBytes(path, "001250");
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    ::chmod(path.c_str(), 0600);
    replaceFileContent(path, "001260");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 23456u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(test::readBytes(path), "001260");
}

// Peso.txt holding 001250 in `dir`, writable by everyone, in a folder (root's) where others
// may create nothing; its path.
std::string weightFileOthersMayOnlyWrite(const test::TempDir& dir) {
    const std::string path = dir.file("Peso.txt");
    test::writeBytes(path, "001250");
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);
    return path;
}

// A shared folder where an ordinary user may write the weight file but create nothing: the
// content is replaced in place; a write that fails there reports as any failed write.
TEST(TextFilesPosix, FolderThatRefusesTheTemporaryFileGetsTheContentReplacedInPlace) {
    test::TempDir dir;
    const std::string path = weightFileOthersMayOnlyWrite(dir);
    struct stat before {};
    ::stat(path.c_str(), &before);

    const test::ChildOutcome saved = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        replaceFileContent(path, "001260");
        report = "saved";
        return 0;
    });
    EXPECT_EQ(saved.exitCode, 0) << saved.report;
    EXPECT_EQ(test::readBytes(path), "001260");
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});

    const test::ChildOutcome failed = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        const rlimit small{3, 3};
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &small) != 0) {
            return 2;
        }
        try {
            replaceFileContent(path, "001270");
        } catch (const EWriteError& e) {
            report = e.message();
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(failed.exitCode, 0) << failed.report;
    EXPECT_EQ(failed.report, "Stream write error");
}

// In place, a reader that keeps opening the file while it is saved again and again never finds
// it empty: the new bytes go over the old ones before the end is cut after them.
TEST(TextFilesPosix, InPlaceReplacementNeverShowsAnEmptyFile) {
    test::TempDir dir;
    const std::string path = weightFileOthersMayOnlyWrite(dir);

    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        std::atomic<bool> done{false};
        std::atomic<long> reads{0};
        std::atomic<long> emptyReads{0};
        std::thread reader([&] {
            while (!done.load()) {
                if (test::readBytes(path).empty()) {
                    ++emptyReads;
                }
                ++reads;
            }
        });
        for (int save = 0; save < 20000; ++save) {
            replaceFileContent(path, save % 2 == 0 ? "- - - - - -" : "001250");
        }
        done = true;
        reader.join();
        report = std::to_string(emptyReads.load()) + " empty of " + std::to_string(reads.load());
        return emptyReads.load() == 0 && reads.load() > 0 ? 0 : 1;
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(test::readBytes(path), "001250");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});
}

// In a child: 0 with the message of the EFCreateError that refused the replacement as the
// report, 1 when the file was replaced.
int replaceReportingRefusal(const std::string& path, const std::string& bytes,
                            std::string& report) {
    try {
        replaceFileContent(path, bytes);
    } catch (const EFCreateError& e) {
        report = e.message();
        return 0;
    }
    return 1;
}

TEST(TextFilesPosix, FolderThatRefusesCreationGivesCannotCreate) {
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // nobody may create files here
    const std::string path = dir.file("Peso.txt");
    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        return replaceReportingRefusal(path, "001250", report);
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TextFilesPosix, SymbolicLinkStaysAndItsFileIsReplaced) {
    test::TempDir dir;
    fs::create_directory(dir.file("share"));
    const std::string real = dir.file("share/weight.txt");
    const std::string link = dir.file("Peso.txt");
    test::writeBytes(real, "001250");
    fs::create_symlink(real, link);
    replaceFileContent(link, "001260");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::readBytes(real), "001260");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("share")), fs::directory_iterator()),
              1);

    // A link to a file not there yet creates that file.
    fs::remove(real);
    replaceFileContent(link, "001270");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::readBytes(real), "001270");
}

}  // namespace
}  // namespace tolvek
