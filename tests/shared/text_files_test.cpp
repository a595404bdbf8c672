// The text files (platform/text_files.h) as both OS layers must keep them: presence, creation,
// block reading, replacement byte for byte, refusals with their messages, codes and calls. What
// only one system has (links, permissions, owners; held files, sharing) is tested beside its
// layer (text_files_posix_test.cpp, text_files_win32_test.cpp).

#include "platform/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "shared/os_layer.h"
#include "support/block_read.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

using test::BlockRead;
using test::readInBlocks;

// `name` below `folder`, written with the layer's separator.
std::string below(const std::string& folder, const std::string& name) {
    return folder + test::osLayer().separator + name;
}

// The message that refuses to replace the file whose full path is `fullPath`.
std::string cannotCreate(const std::string& fullPath, int error) {
    return "Cannot create file \"" + fullPath + "\". " + test::osLayer().errorText(error);
}

// Makes `dir` the current folder for the life of the object.
class CurrentFolder {
  public:
    explicit CurrentFolder(const fs::path& dir) : previous_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~CurrentFolder() { fs::current_path(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    fs::path previous_;
};

void makeReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TEST(TextFiles, FileExistsOnlyForFiles) {
    test::TempDir dir;
    test::writeBytes(dir.file("file"), "");
    fs::create_directory(dir.file("folder"));
    EXPECT_TRUE(fileExists(dir.file("file")));
    EXPECT_FALSE(fileExists(dir.file("folder")));
    EXPECT_FALSE(fileExists(dir.file("missing")));
    EXPECT_FALSE(fileExists(below(dir.file("missing"), "file")));
}

TEST(TextFiles, CreatesOnlyAMissingFile) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    EXPECT_TRUE(createMissingTextFile(path));
    EXPECT_EQ(test::readBytes(path), "\x0D\x0A");

    // A file that appeared after the presence test is left as it is.
    test::writeBytes(path, "mode:com1,4800,n,8,2");
    EXPECT_FALSE(createMissingTextFile(path));
    EXPECT_EQ(test::readBytes(path), "mode:com1,4800,n,8,2");
    EXPECT_EQ(dir.names(), Names{"ConfigPorta.txt"});
}

// Each failure carries the input/output code with its text and names the call that failed;
// nothing is created on the way.
TEST(TextFiles, FailuresCarryTheInOutCodeAndTheCall) {
    const test::OsLayer& os = test::osLayer();
    test::TempDir dir;
    test::writeBytes(dir.file("file"), "x");
    fs::create_directory(dir.file("folder"));
    const int missingFolder = os.inOutCode(os.missingFolder);
    const struct {
        const char* what;
        int code;
        const char* call;
        std::function<void()> fail;
    } cases[] = {
        {"read a missing file", 2, os.openCall, [&] { readInBlocks(dir.file("missing")); }},
        {"read in a missing folder", missingFolder, os.openCall,
         [&] { readInBlocks(below(dir.file("no"), "x")); }},
        {"read below a file", 3, os.openCall, [&] { readInBlocks(below(dir.file("file"), "x")); }},
        {"read a folder", 5, os.folderReadRefusedBy, [&] { readInBlocks(dir.file("folder")); }},
        {"create in a missing folder", missingFolder, os.openCall,
         [&] { createMissingTextFile(below(dir.file("no"), "x")); }},
        {"create over a folder", 5, os.openCall,
         [&] { createMissingTextFile(dir.file("folder")); }},
    };
    for (const auto& c : cases) {
        try {
            c.fail();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what;
            EXPECT_EQ(e.message(), inOutErrorText(c.code)) << c.what;
            EXPECT_EQ(e.call(), c.call) << c.what;
        }
    }
    EXPECT_EQ(dir.names(), (Names{"file", "folder"}));
}

// Whole files around the size of one read block and a large one come whole, in order, in
// blocks that are never empty and never larger than the fixed size. The bytes step by 7,
// which is prime to 256: every 256 of them hold all values.
TEST(TextFiles, ReadsWholeFilesBlockByBlock) {
    test::TempDir dir;
    const std::size_t sizes[] = {20000,
                                 0,
                                 1,
                                 256,
                                 kFileBlockSize - 1,
                                 kFileBlockSize,
                                 kFileBlockSize + 1,
                                 2 * kFileBlockSize,
                                 22,
                                 1 << 20};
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
TEST(TextFiles, BlockReadingStopsWhenTheConsumerSaysSo) {
    test::TempDir dir;
    const std::string path = dir.file("ConfigPorta.txt");
    test::writeBytes(path, std::string(3 * kFileBlockSize, 'x'));
    int blocks = 0;
    readFileInBlocks(path, [&blocks](std::string_view) {
        ++blocks;
        return false;
    });
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(test::osLayer().nothingHolds(path));
}

// Every content lands byte for byte, over an existing file and in place of a missing one,
// as a plain file, and no temporary file stays behind.
TEST(TextFiles, ReplaceWritesExactlyTheBytes) {
    std::string allBytes;
    for (int value = 0; value < 256; ++value) {
        allBytes += static_cast<char>(value);
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"weight", "001250"},
        {"dashes", "- - - - - -"},
        {"line end inside the weight", "01\r\n45"},
        {"empty weight", ""},
        {"every byte value", allBytes},
    };
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    for (const bool missing : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (missing ? ", missing" : ", existing"));
            if (missing) {
                fs::remove(path);
            }
            replaceFileContent(path, c.bytes);
            EXPECT_EQ(test::readBytes(path), c.bytes);
            EXPECT_TRUE(test::osLayer().plainFile(path));
            EXPECT_EQ(dir.names(), Names{"Peso.txt"});
        }
    }
}

// A read-only file and a folder at the path are refused, naming the full path, and left as
// they are.
TEST(TextFiles, RefusedTargetsAreLeftUntouched) {
    const test::OsLayer& os = test::osLayer();
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"read-only file", false}, {"folder", true}};
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string path = dir.file("Peso.txt");
        if (c.folder) {
            fs::create_directory(path);
        } else {
            test::writeBytes(path, "001250");
            makeReadOnly(path);
        }
        const fs::perms permissions = fs::status(path).permissions();
        try {
            replaceFileContent(path, "009999");
            ADD_FAILURE() << c.what << ": replaced";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.message(), cannotCreate(path, c.folder ? os.folderRefusal : os.readOnly))
                << c.what;
            if (c.folder) {
                EXPECT_EQ(e.call(), os.folderReplaceRefusedBy);
            }
        }
        EXPECT_EQ(fs::is_directory(path), c.folder) << c.what;
        EXPECT_EQ(fs::status(path).permissions(), permissions) << c.what;
        if (!c.folder) {
            EXPECT_EQ(test::readBytes(path), "001250");
        }
        EXPECT_EQ(dir.names(), Names{"Peso.txt"}) << c.what;
    }
}

TEST(TextFiles, MessageNamesTheFullPathOfARelativeName) {
    test::TempDir dir;
    const std::string path = dir.file("Peso.txt");
    test::writeBytes(path, "001250");
    makeReadOnly(path);
    const CurrentFolder current(dir.path());
    try {
        replaceFileContent("Peso.txt", "009999");
        ADD_FAILURE() << "replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), cannotCreate(path, test::osLayer().readOnly));
    }
    EXPECT_EQ(test::readBytes(path), "001250");
}

TEST(TextFiles, MissingFolderGivesCannotCreate) {
    const test::OsLayer& os = test::osLayer();
    test::TempDir dir;
    const std::string path = below(dir.file("missing"), "Peso.txt");
    try {
        replaceFileContent(path, "001250");
        ADD_FAILURE() << "replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), cannotCreate(path, os.missingFolder));
        EXPECT_EQ(e.call(), os.openCall);
    }
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace tolvek
