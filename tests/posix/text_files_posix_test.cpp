// The text files on POSIX, beyond the cases both layers share (shared/text_files_test.cpp):
// errno's codes, permissions and owners kept, the replacement in place where the folder refuses
// the temporary file (under an exclusive flock that readers may share), and symbolic links.

#include "platform/text_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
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

// The whole content of `path`, read as a reader of Peso.txt should in the folder where it is
// written in place: under the shared flock (as `flock -s`), which the save's exclusive one
// keeps out while it writes.
std::string readUnderSharedLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "open failed";
    }
    std::string content;
    if (::flock(fd, LOCK_SH) != 0) {
        content = "flock failed";
    } else {
        char block[64];
        ssize_t got = 0;
        while ((got = ::read(fd, block, sizeof block)) > 0) {
            content.append(block, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return content;
}

// What readers that keep opening the file while it is saved saw.
struct ReadTally {
    std::atomic<long> reads{0};
    std::atomic<long> empty{0};
    std::atomic<long> mixed{0};  // neither of the texts saved

    void count(const std::string& content, std::string_view one, std::string_view other) {
        ++reads;
        if (content.empty()) {
            ++empty;
        } else if (content != one && content != other) {
            ++mixed;
        }
    }
    std::string text() const {
        return std::to_string(empty.load()) + " empty and " + std::to_string(mixed.load()) +
               " mixed of " + std::to_string(reads.load());
    }
};

// In place, readers that keep opening the file while it is saved again and again, the text
// changing length each time, never find it empty: the new bytes go over the old ones before the
// end is cut after them. A reader under the shared lock never finds part of one text followed
// by the rest of the other either. One that takes no lock may, for the moment between the write
// and the cut: how often is shown, not asserted, as it depends on the scheduler.
TEST(TextFilesPosix, InPlaceReplacementNeverShowsAnEmptyFileNorALockingReaderAMix) {
    test::TempDir dir;
    const std::string path = weightFileOthersMayOnlyWrite(dir);
    constexpr std::string_view kDashes = "- - - - - -";
    constexpr std::string_view kWeight = "001250";

    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        test::becomeUnprivileged();
        std::atomic<bool> done{false};
        ReadTally unlocked;
        ReadTally locked;
        std::thread plainReader([&] {
            while (!done.load()) {
                unlocked.count(test::readBytes(path), kDashes, kWeight);
            }
        });
        std::thread lockingReader([&] {
            while (!done.load()) {
                locked.count(readUnderSharedLock(path), kDashes, kWeight);
            }
        });
        for (int save = 0; save < 20000; ++save) {
            replaceFileContent(path, save % 2 == 0 ? kDashes : kWeight);
        }
        done = true;
        plainReader.join();
        lockingReader.join();
        report = "without the lock " + unlocked.text() + "; under it " + locked.text();
        const bool sound =
            unlocked.empty.load() == 0 && locked.empty.load() == 0 && locked.mixed.load() == 0;
        return sound && unlocked.reads.load() > 0 && locked.reads.load() > 0 ? 0 : 1;
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    std::cout << "[ reads    ] " << outcome.report << std::endl;
    EXPECT_EQ(test::readBytes(path), kWeight);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Peso.txt"});
}

// A reader that holds the shared lock longer than the save waits for it makes the save in
// place fail within that bound, as a held file does on Windows, naming flock; the content is
// left as it was, and the next save, once the lock is let go, goes through.
TEST(TextFilesPosix, InPlaceSaveFailsNamingFlockWhileAReaderHoldsTheLock) {
    test::TempDir dir;
    const std::string path = weightFileOthersMayOnlyWrite(dir);
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);

    const auto saveInChild = [&](std::string_view bytes) {
        return test::runInChild([&](std::string& report) {
            test::becomeUnprivileged();
            const auto start = std::chrono::steady_clock::now();
            try {
                replaceFileContent(path, bytes);
            } catch (const EFCreateError& e) {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                report = e.call() + ": " + e.message();
                return waited < std::chrono::milliseconds(500) ? 0 : 2;
            }
            report = "saved";
            return 1;
        });
    };
    const test::ChildOutcome held = saveInChild("001260");
    EXPECT_EQ(held.exitCode, 0) << held.report;
    EXPECT_EQ(held.report,
              "flock: Cannot create file \"" + path + "\". Resource temporarily unavailable");
    EXPECT_EQ(test::readBytes(path), "001250");

    ::close(reader);
    const test::ChildOutcome released = saveInChild("001270");
    EXPECT_EQ(released.exitCode, 1) << released.report;
    EXPECT_EQ(test::readBytes(path), "001270");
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
