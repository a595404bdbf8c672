#include "platform/text_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/text_files_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tolvek {
namespace {

using Names = std::vector<std::string>;

// The message that refuses to replace the file whose full path is `fullPath`.
std::string cannotCreate(const std::string& fullPath, DWORD error) {
    return "Cannot create file \"" + fullPath + "\". " + systemErrorText(error);
}

// Another program's handle on the file.
UniqueHandle openAsAnotherProgram(const std::string& path, DWORD access, DWORD share) {
    UniqueHandle handle(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle.valid()) << path << ": " << ::GetLastError();
    return handle;
}

// What a handle still reads from the start of its file.
std::string readThrough(const UniqueHandle& handle) {
    ::SetFilePointer(handle.get(), 0, nullptr, FILE_BEGIN);
    char block[64];
    DWORD got = 0;
    EXPECT_TRUE(::ReadFile(handle.get(), block, sizeof block, &got, nullptr));
    return std::string(block, got);
}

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

// Makes `dir` the current folder for the life of the object.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::string& dir) {
        char previous[MAX_PATH + 1];
        const DWORD length = ::GetCurrentDirectoryA(sizeof previous, previous);
        previous_.assign(previous, length <= MAX_PATH ? length : 0);
        EXPECT_TRUE(::SetCurrentDirectoryA(dir.c_str())) << dir;
    }
    ~CurrentFolder() { ::SetCurrentDirectoryA(previous_.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    std::string previous_;
};

TEST(TextFilesWin32, FileExistsOnlyForFiles) {
    test::TempDir folder;
    test::writeBytes(folder.file("file"), "");
    ASSERT_TRUE(::CreateDirectoryA(folder.file("folder").c_str(), nullptr));
    EXPECT_TRUE(fileExists(folder.file("file")));
    EXPECT_FALSE(fileExists(folder.file("folder")));
    EXPECT_FALSE(fileExists(folder.file("missing")));
    EXPECT_FALSE(fileExists(folder.file("missing\\file")));
}

TEST(TextFilesWin32, CreatesOnlyAMissingFile) {
    test::TempDir folder;
    const std::string path = folder.file("ConfigPorta.txt");
    EXPECT_TRUE(createMissingTextFile(path));
    EXPECT_EQ(test::readBytes(path), "\x0D\x0A");

    // A file that appeared after the presence test is left as it is.
    test::writeBytes(path, "mode:com1,4800,n,8,2");
    EXPECT_FALSE(createMissingTextFile(path));
    EXPECT_EQ(test::readBytes(path), "mode:com1,4800,n,8,2");
    EXPECT_EQ(folder.names(), Names{"ConfigPorta.txt"});
}

// The configuration file's path is written with a doubled separator; Windows reduces it to
// one, so the presence test, the creation and the reading all address the one file.
TEST(TextFilesWin32, DoubledSeparatorNamesTheSameFile) {
    test::TempDir folder;
    const std::string doubled = folder.path().string() + "\\\\ConfigPorta.txt";
    EXPECT_FALSE(fileExists(doubled));
    EXPECT_TRUE(createMissingTextFile(doubled));
    EXPECT_TRUE(fileExists(doubled));
    EXPECT_EQ(readInBlocks(doubled).bytes, "\r\n");
    EXPECT_EQ(test::readBytes(folder.file("ConfigPorta.txt")), "\r\n");
}

TEST(TextFilesWin32, FailuresCarryTheWindowsErrorNumber) {
    test::TempDir folder;
    test::writeBytes(folder.file("file"), "x");
    ASSERT_TRUE(::CreateDirectoryA(folder.file("folder").c_str(), nullptr));
    const struct {
        const char* what;
        int code;
        std::function<void()> call;
    } cases[] = {
        {"read a missing file", 2, [&] { readInBlocks(folder.file("missing")); }},
        {"read in a missing folder", 3, [&] { readInBlocks(folder.file("no\\x")); }},
        {"read below a file", 3, [&] { readInBlocks(folder.file("file\\x")); }},
        {"read a folder", 5, [&] { readInBlocks(folder.file("folder")); }},
        {"create in a missing folder", 3, [&] { createMissingTextFile(folder.file("no\\x")); }},
        {"create over a folder", 5, [&] { createMissingTextFile(folder.file("folder")); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.code(), c.code) << c.what;
            EXPECT_EQ(e.message(), inOutErrorText(c.code)) << c.what;
            EXPECT_EQ(e.call(), "CreateFileA") << c.what;
        }
    }
    EXPECT_EQ(folder.names(), (Names{"file", "folder"}));
}

// Another program that holds the configuration file open for writing makes that tick's
// reading fail with the sharing violation; once it lets go, the file reads again.
TEST(TextFilesWin32, FileHeldForWritingGivesSharingViolation) {
    test::TempDir folder;
    const std::string path = folder.file("ConfigPorta.txt");
    test::writeBytes(path, "mode:com1,4800,n,8,2\r\n");
    const struct {
        const char* what;
        DWORD share;
    } cases[] = {{"held unshared", 0}, {"held with reading shared", FILE_SHARE_READ}};
    for (const auto& c : cases) {
        {
            const UniqueHandle writer = openAsAnotherProgram(path, GENERIC_WRITE, c.share);
            try {
                readInBlocks(path);
                ADD_FAILURE() << c.what << ": no failure";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.code(), 32) << c.what;
                EXPECT_EQ(e.message(), "I/O error 32") << c.what;
            }
        }
        EXPECT_EQ(readInBlocks(path).bytes, "mode:com1,4800,n,8,2\r\n") << c.what;
    }
}

// Whole files around the size of one read block and a large one come whole, in order, in
// blocks that are never empty and never larger than the fixed size. The bytes step by 7,
// which is prime to 256: every 256 of them hold all values.
TEST(TextFilesWin32, ReadsWholeFilesBlockByBlock) {
    test::TempDir folder;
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
        const std::string path = folder.file("file" + std::to_string(size));
        test::writeBytes(path, content);
        const BlockRead read = readInBlocks(path);
        EXPECT_EQ(read.bytes, content) << size;
        for (const std::size_t blockSize : read.blockSizes) {
            EXPECT_GT(blockSize, 0u) << size;
            EXPECT_LE(blockSize, kFileBlockSize) << size;
        }
    }
}

// A consumer that has what it needs stops the reading; the file is closed all the same, so
// another program can take it unshared at once.
TEST(TextFilesWin32, BlockReadingStopsWhenTheConsumerSaysSo) {
    test::TempDir folder;
    const std::string path = folder.file("ConfigPorta.txt");
    test::writeBytes(path, std::string(3 * kFileBlockSize, 'x'));
    int blocks = 0;
    readFileInBlocks(path, [&blocks](std::string_view) {
        ++blocks;
        return false;
    });
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(openAsAnotherProgram(path, GENERIC_READ | GENERIC_WRITE, 0).valid());
}

// Every content lands byte for byte, over an existing file and in place of a missing one,
// as a plain file, and no temporary file stays behind.
TEST(TextFilesWin32, ReplaceWritesExactlyTheBytes) {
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
    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    for (const bool missing : {true, false}) {
        for (const auto& c : cases) {
            if (missing) {
                ::DeleteFileA(path.c_str());
            }
            replaceFileContent(path, c.bytes);
            EXPECT_EQ(test::readBytes(path), c.bytes) << c.what << (missing ? ", missing" : "");
            const DWORD attributes = ::GetFileAttributesA(path.c_str());
            EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY),
                      0u)
                << c.what;
            EXPECT_EQ(folder.names(), Names{"Peso.txt"}) << c.what;
        }
    }
}

// A read-only file and a folder at the path are refused and left as they are.
TEST(TextFilesWin32, RefusedTargetsAreLeftUntouched) {
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"read-only file", false}, {"folder", true}};
    for (const auto& c : cases) {
        test::TempDir folder;
        const std::string path = folder.file("Peso.txt");
        if (c.folder) {
            ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr));
        } else {
            test::writeBytes(path, "001250");
            ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        try {
            replaceFileContent(path, "009999");
            ADD_FAILURE() << c.what << ": replaced";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.message(), cannotCreate(path, ERROR_ACCESS_DENIED)) << c.what;
        }
        EXPECT_EQ(::GetFileAttributesA(path.c_str()), attributes) << c.what;
        if (!c.folder) {
            EXPECT_EQ(test::readBytes(path), "001250");
        }
        EXPECT_EQ(folder.names(), Names{"Peso.txt"}) << c.what;
    }
}

// While another program holds the weight file open, whatever it shares, the save is refused:
// the file keeps its content, the holder keeps reading it, and the next save after the holder
// has let go goes through.
TEST(TextFilesWin32, FileHeldByAnotherProgramIsNotReplaced) {
    const struct {
        const char* what;
        DWORD access;
        DWORD share;
    } cases[] = {
        {"read with reading shared", GENERIC_READ, FILE_SHARE_READ},
        {"read with everything shared", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"written unshared", GENERIC_WRITE, 0},
    };
    for (const auto& c : cases) {
        test::TempDir folder;
        const std::string path = folder.file("Peso.txt");
        test::writeBytes(path, "001250");
        {
            const UniqueHandle holder = openAsAnotherProgram(path, c.access, c.share);
            try {
                replaceFileContent(path, "009999");
                ADD_FAILURE() << c.what << ": replaced";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.message(), cannotCreate(path, ERROR_ACCESS_DENIED)) << c.what;
                EXPECT_EQ(e.call(), "MoveFileExA") << c.what;
            }
            if (c.access == GENERIC_READ) {
                EXPECT_EQ(readThrough(holder), "001250") << c.what;
            }
            EXPECT_EQ(folder.names(), Names{"Peso.txt"}) << c.what;
        }
        EXPECT_EQ(test::readBytes(path), "001250") << c.what;
        replaceFileContent(path, "009999");
        EXPECT_EQ(test::readBytes(path), "009999") << c.what;
    }
}

TEST(TextFilesWin32, MessageNamesTheFullPath) {
    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    test::writeBytes(path, "001250");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const CurrentFolder current(folder.path().string());
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"relative name", "Peso.txt"},
        {"doubled separator", folder.path().string() + "\\\\Peso.txt"},
        {"name after a step up", folder.path().string() + "\\sub\\..\\Peso.txt"},
    };
    for (const auto& c : cases) {
        try {
            replaceFileContent(c.name, "009999");
            ADD_FAILURE() << c.what << ": replaced";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.message(), cannotCreate(path, ERROR_ACCESS_DENIED)) << c.what;
        }
    }
    EXPECT_EQ(test::readBytes(path), "001250");
}

TEST(TextFilesWin32, MissingFolderGivesCannotCreate) {
    test::TempDir folder;
    const std::string path = folder.file("missing\\Peso.txt");
    try {
        replaceFileContent(path, "001250");
        ADD_FAILURE() << "replaced";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), cannotCreate(path, ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(e.call(), "CreateFileA");
    }
    EXPECT_TRUE(folder.names().empty());
}

// The root of drive C as Windows gives it to a normal user: no new file may be created in it,
// while files that exist there may be opened as their rights allow. Wine lets everyone create
// files anywhere, so this stands in for the folder's refusal.
HANDLE WINAPI createInFolderRefusingNewFiles(LPCSTR name, DWORD access, DWORD share,
                                             LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                             DWORD flags, HANDLE templateFile) {
    if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileA(name, access, share, security, disposition, flags, templateFile);
}

void saveWhereNoFileMayBeCreated(const std::string& path, std::string_view bytes) {
    replaceFileContentWith(createInFolderRefusingNewFiles, kBusyFileWait, path, bytes);
}

// The whole file, read once as a program that does not wait for a busy file reads it.
std::string readFileWithoutWaiting(const std::string& path) {
    std::string bytes;
    readFileInBlocksWith(kNoBusyFileWait, path, [&bytes](std::string_view block) {
        bytes.append(block);
        return true;
    });
    return bytes;
}

// The system's identity of the file at `path`: a file written in place keeps it.
std::uint64_t fileIndexOf(const std::string& path) {
    const UniqueHandle file(::CreateFileA(path.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(::GetFileInformationByHandle(file.get(), &information)) << path;
    return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

// Where the folder refuses new files but the weight file may be written, each content lands
// in the file itself, exactly: a shorter content leaves nothing of a longer one behind.
TEST(TextFilesWin32, FolderThatRefusesNewFilesGetsTheContentWrittenInPlace) {
    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    test::writeBytes(path, "\r\n");
    const std::uint64_t identity = fileIndexOf(path);
    for (const std::string bytes : {"- - - - - -", "001250", "", "01\r\n45", "- - - - - -"}) {
        saveWhereNoFileMayBeCreated(path, bytes);
        EXPECT_EQ(test::readBytes(path), bytes);
    }
    EXPECT_EQ(fileIndexOf(path), identity) << "the same file, written in place";
    EXPECT_EQ(folder.names(), Names{"Peso.txt"});
}

// With no weight file there, nothing can be written: the folder's refusal is reported.
TEST(TextFilesWin32, FolderThatRefusesNewFilesWithoutTheFileGivesCannotCreate) {
    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    try {
        saveWhereNoFileMayBeCreated(path, "001250");
        ADD_FAILURE() << "saved";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.message(), cannotCreate(path, ERROR_ACCESS_DENIED));
        EXPECT_EQ(e.call(), "CreateFileA");
    }
    EXPECT_TRUE(folder.names().empty());
}

// Another program holds the file for 30 ms, as a reader or an editor does: the save and the
// configuration read wait it out and succeed, by either way of saving.
TEST(TextFilesWin32, FileHeldForAMomentIsWaitedOut) {
    using Save = void (*)(const std::string&, std::string_view);
    const struct {
        const char* what;
        DWORD access;
        DWORD share;
    } holders[] = {
        {"reader sharing reading", GENERIC_READ, FILE_SHARE_READ},
        {"reader sharing everything", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"writer sharing nothing", GENERIC_WRITE, 0},
    };
    const struct {
        const char* what;
        Save save;
    } saves[] = {{"replaced", replaceFileContent}, {"in place", saveWhereNoFileMayBeCreated}};
    for (const auto& holder : holders) {
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(holder.what) + ", " + save.what);
            test::TempDir folder;
            const std::string path = folder.file("Peso.txt");
            test::writeBytes(path, "001250");
            for (const std::string bytes : {"009999", "- - - - - -"}) {
                std::atomic<bool> opened{false};
                std::thread other([&] {
                    const UniqueHandle held =
                        openAsAnotherProgram(path, holder.access, holder.share);
                    opened = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                });
                ASSERT_TRUE(test::waitUntil([&] { return opened.load(); }));
                EXPECT_NO_THROW(save.save(path, bytes));
                other.join();
                EXPECT_EQ(test::readBytes(path), bytes);
            }
            EXPECT_EQ(folder.names(), Names{"Peso.txt"});
        }
    }

    test::TempDir folder;
    const std::string path = folder.file("ConfigPorta.txt");
    test::writeBytes(path, "mode:com1,4800,n,8,2\r\n");
    std::atomic<bool> opened{false};
    std::thread editor([&] {
        const UniqueHandle held = openAsAnotherProgram(path, GENERIC_WRITE, 0);
        opened = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    ASSERT_TRUE(test::waitUntil([&] { return opened.load(); }));
    EXPECT_EQ(readInBlocks(path).bytes, "mode:com1,4800,n,8,2\r\n");
    editor.join();
}

// A reader that keeps opening the file while it is saved again and again, by either way,
// finds one whole content or the other, never a missing, empty, mixed or partial file. At the
// moment of the move, or while the file is written in place (held unshared), a reader is told
// the file is busy and tries again. A save that meets the reader's open handle for longer than
// the wait is refused, as with any other program that holds the file.
TEST(TextFilesWin32, ReaderNeverSeesAMissingEmptyOrPartialFile) {
    using Save = void (*)(const std::string&, std::string_view);
    const struct {
        const char* what;
        Save save;
        const char* refusedBy;
    } ways[] = {
        {"replaced", replaceFileContent, "MoveFileExA"},
        {"in place", saveWhereNoFileMayBeCreated, "CreateFileA"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        test::TempDir folder;
        const std::string path = folder.file("Peso.txt");
        const std::string weight = "001250";
        const std::string dashes = "- - - - - -";
        test::writeBytes(path, weight);

        std::atomic<bool> done{false};
        std::atomic<int> reads{0};
        int busy = 0;       // written by the reader only, read after it has ended
        std::string fault;  // the same
        std::thread reader([&] {
            while (!done.load()) {
                std::string bytes;
                try {
                    bytes = readFileWithoutWaiting(path);
                } catch (const EInOutError& e) {
                    if (e.code() == ERROR_SHARING_VIOLATION) {
                        ++busy;
                        continue;
                    }
                    fault = e.call() + ": " + e.message();
                    return;
                }
                if (bytes != weight && bytes != dashes) {
                    fault = "read \"" + bytes + "\"";
                    return;
                }
                ++reads;
            }
        });
        EXPECT_TRUE(test::waitUntil([&] { return reads.load() > 0; }));

        int saved = 0;
        int refused = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int attempt = 0;
             attempt < 3000 && saved < 100 && std::chrono::steady_clock::now() < deadline;
             ++attempt) {
            try {
                way.save(path, saved % 2 == 0 ? dashes : weight);
                ++saved;
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.call(), way.refusedBy) << e.message();  // the reader had it open
                ++refused;
            }
        }
        done = true;
        reader.join();
        EXPECT_EQ(fault, "");
        EXPECT_GT(saved, 0);
        const std::string prefix = std::string(way.what) + " ";
        RecordProperty(prefix + "reads", reads.load());
        RecordProperty(prefix + "busy", busy);
        RecordProperty(prefix + "saved", saved);
        RecordProperty(prefix + "refused", refused);
        EXPECT_EQ(folder.names(), Names{"Peso.txt"});
    }
}

}  // namespace
}  // namespace tolvek
