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
#include "support/open_descriptors.h"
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

// The whole file as readFileInBlocks hands it over, with the size of each block.
struct BlockRead {
    std::string bytes;
    std::vector<std::size_t> blockSizes;
};

BlockRead readInBlocks(const std::string& path) {
    BlockRead read;
    readFileInBlocks(path, [&read](std::string_view block) {
        read.bytes.append(block);
        read.blockSizes.push_back(block.size());
        return true;
    });
    return read;
}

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

TEST(TextFilesPosix, FileExistsOnlyForFiles) {
    test::TempDir dir;
    test::writeBytes(dir.file("file"), "");
    fs::create_directory(dir.file("folder"));
    EXPECT_TRUE(fileExists(dir.file("file")));
    EXPECT_FALSE(fileExists(dir.file("folder")));
    EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST(TextFilesPosix, CreatesOnlyAMissingFile) {
    test::TempDir dir;
    const std::string path = dir.file("new.txt");
    EXPECT_TRUE(createMissingTextFile(path));
    EXPECT_EQ(test::readBytes(path), "\x0D\x0A");

    // A file that appeared after the presence test is left as it is.
    test::writeBytes(path, "mode:com1,4800,n,8,2");
    EXPECT_FALSE(createMissingTextFile(path));
    EXPECT_EQ(test::readBytes(path), "mode:com1,4800,n,8,2");
}

TEST(TextFilesPosix, FailuresCarryTheInOutCode) {
    test::TempDir dir;
    test::writeBytes(dir.file("file"), "x");
    fs::create_directory(dir.file("folder"));
    const struct {
        const char* what;
        int code;
        std::function<void()> call;
    } cases[] = {
        {"read a missing file", 2, [&] { readInBlocks(dir.file("missing")); }},
        {"read below a file", 3, [&] { readInBlocks(dir.file("file/x")); }},
        {"read a folder", 5, [&] { readInBlocks(dir.file("folder")); }},
        {"create in a missing folder", 2, [&] { createMissingTextFile(dir.file("no/x")); }},
        {"create over a folder", 5, [&] { createMissingTextFile(dir.file("folder")); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what;
            EXPECT_EQ(e.message(), inOutErrorText(c.code)) << c.what;
        }
    }
}

// Whole files around the size of one read block come whole, in order, in blocks that are
// never empty and never larger than the fixed size.
TEST(TextFilesPosix, ReadsWholeFilesBlockByBlock) {
    test::TempDir dir;
    const std::size_t sizes[] = {
        20000, 0, 1, kFileBlockSize - 1, kFileBlockSize, kFileBlockSize + 1, 2 * kFileBlockSize,
        22};
    for (const std::size_t size : sizes) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            content[i] = static_cast<char>((i * 7 + size) % 256);
        }
        const std::string path = dir.file("file" + std::to_string(size));
        test::writeBytes(path, content);
        const BlockRead read = readInBlocks(path);
        EXPECT_EQ(read.bytes, content) << size;
        for (const std::size_t blockSize : read.blockSizes) {
            EXPECT_GT(blockSize, 0u) << size;
            EXPECT_LE(blockSize, kFileBlockSize) << size;
        }
    }
}

// A consumer that has what it needs stops the reading; the file is closed all the same.
TEST(TextFilesPosix, BlockReadingStopsWhenTheConsumerSaysSo) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    test::writeBytes(path, std::string(3 * kFileBlockSize, 'x'));
    int blocks = 0;
    readFileInBlocks(path, [&blocks](std::string_view) {
        ++blocks;
        return false;
    });
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(test::descriptorsOpenOn(path), 0);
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

TEST(TextFilesPosix, MessageNamesTheFullPathOfARelativeName) {
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    test::writeBytes(path, "001250");
    ::chmod(path.c_str(), 0444);
    const test::ChildOutcome outcome = test::runInChild([&](std::string& report) {
        if (::chdir(dir.path().c_str()) != 0) {
            return 2;
        }
        return replaceReportingRefusal("Peso.txt", "009999", report);
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(test::readBytes(path), "001250");
}

TEST(TextFilesPosix, FolderAtTheWeightPathIsNotReplaced) {
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    fs::create_directory(path);
    try {
        replaceFileContent(path, "001250");
        ADD_FAILURE() << "a folder must not be replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), "Cannot create file \"" + path + "\". Is a directory");
    }
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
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
