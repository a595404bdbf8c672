// The text files on Windows, beyond the cases both layers share (shared/text_files_test.cpp):
// paths as Windows reduces them, files held by other programs, and the folder that refuses new
// files (the root of drive C).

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
#include "support/block_read.h"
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

using test::BlockRead;
using test::readInBlocks;

// The folder's names but those of the files Wine's ReplaceFile makes (rf….tmp): it moves the
// replaced file to such a name first and leaves it behind whenever that file is held open.
Names namesButWineReplaceLeftovers(const test::TempDir& folder) {
    Names names;
    for (const std::string& name : folder.names()) {
        const bool wineLeftover = name.size() > 6 && name.rfind("rf", 0) == 0 &&
                                  name.compare(name.size() - 4, 4, ".tmp") == 0;
        if (!wineLeftover) {
            names.push_back(name);
        }
    }
    return names;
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

// A holder that shares reading, writing and deleting, as README asks readers to open the file,
// does not stop the save: the name now holds the new content while the holder goes on reading
// the old one through its handle.
TEST(TextFilesWin32, ReaderSharingEverythingDoesNotStopTheSave) {
    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    test::writeBytes(path, "001250");
    const UniqueHandle holder = openAsAnotherProgram(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    replaceFileContent(path, "009999");
    EXPECT_EQ(test::readBytes(path), "009999");
    EXPECT_EQ(readThrough(holder), "001250");
    EXPECT_EQ(namesButWineReplaceLeftovers(folder), Names{"Peso.txt"});
}

// Windows reduces a doubled separator and a step up: the message names the file's full path.
TEST(TextFilesWin32, MessageNamesTheFullPathAsWindowsReducesIt) {
    test::TempDir folder;
    const std::string path = folder.file("Peso.txt");
    test::writeBytes(path, "001250");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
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
    replaceFileContentWith({.createFile = createInFolderRefusingNewFiles}, kBusyFileWait, path,
                           bytes);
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

// Another program that keeps the weight file open past the wait, sharing too little for the
// way of saving, makes the save fail once the wait is spent, not later: the failure names the
// call that was refused last (the in-place open, which follows a refused swap), the file keeps its content, the holder keeps reading it, and the next
// save after the holder has let go goes through.
TEST(TextFilesWin32, FileHeldPastTheWaitFailsWithinTheWait) {
    using Save = void (*)(const std::string&, std::string_view);
    const struct {
        const char* what;
        DWORD access;
        DWORD share;
        Save save;
        const char* refusedBy;
    } cases[] = {
        {"read sharing reading, replaced", GENERIC_READ, FILE_SHARE_READ, replaceFileContent,
         "CreateFileA"},
        {"written unshared, replaced", GENERIC_WRITE, 0, replaceFileContent, "CreateFileA"},
        {"read sharing reading, in place", GENERIC_READ, FILE_SHARE_READ,
         saveWhereNoFileMayBeCreated, "CreateFileA"},
        {"read sharing everything, in place", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, saveWhereNoFileMayBeCreated,
         "CreateFileA"},
    };
    // Wine's own scheduling on two busy cores, beyond the wait itself.
    const auto slack = std::chrono::milliseconds(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const std::string path = folder.file("Peso.txt");
        test::writeBytes(path, "001250");
        {
            const UniqueHandle holder = openAsAnotherProgram(path, c.access, c.share);
            const auto start = std::chrono::steady_clock::now();
            try {
                c.save(path, "009999");
                ADD_FAILURE() << "replaced";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.message(), cannotCreate(path, ERROR_SHARING_VIOLATION));
                EXPECT_EQ(e.call(), c.refusedBy);
            }
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_GE(took, kBusyFileWait.budget);
            EXPECT_LT(took, kBusyFileWait.budget + slack);
            if (c.access == GENERIC_READ) {
                EXPECT_EQ(readThrough(holder), "001250");
            }
            EXPECT_EQ(namesButWineReplaceLeftovers(folder), Names{"Peso.txt"});
        }
        EXPECT_EQ(test::readBytes(path), "001250");
        c.save(path, "009999");
        EXPECT_EQ(test::readBytes(path), "009999");
    }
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
            EXPECT_EQ(namesButWineReplaceLeftovers(folder), Names{"Peso.txt"});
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

// ReplaceFileA refused in a way a move mends: the save moves the new file in place.
BOOL WINAPI replaceRefusedAsNotRemovable(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID) {
    ::SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
    return FALSE;
}

void saveByMove(const std::string& path, std::string_view bytes) {
    replaceFileContentWith({.replaceFile = replaceRefusedAsNotRemovable}, kBusyFileWait, path,
                           bytes);
}

// A reader that keeps opening the file while it is saved again and again, by each way, finds
// one whole content or the other, never an empty, mixed or partial file, nor a missing one
// where the file is moved into place or written in place. At the moment of the swap, or while
// the file is written in place (opened sharing nothing), a reader is told the file is busy and
// tries again. A save that meets the reader's open handle for longer than the wait is refused,
// as with any other program that holds the file. Wine's ReplaceFile moves the old file aside
// before it moves the new one in, so under Wine the name is missing for a moment on that way
// alone: counted there, not a fault (Windows swaps the name in one step).
TEST(TextFilesWin32, ReaderNeverSeesAMissingEmptyOrPartialFile) {
    using Save = void (*)(const std::string&, std::string_view);
    const struct {
        const char* what;
        Save save;
        const char* refusedBy;
        bool nameMayGoMissing;
    } ways[] = {
        {"replaced", replaceFileContent, "ReplaceFileA", true},
        {"moved", saveByMove, "MoveFileExA", false},
        {"in place", saveWhereNoFileMayBeCreated, "CreateFileA", false},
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
        int missing = 0;    // the same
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
                    if (e.code() == ERROR_FILE_NOT_FOUND && way.nameMayGoMissing) {
                        ++missing;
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
        RecordProperty(prefix + "missing", missing);
        RecordProperty(prefix + "saved", saved);
        RecordProperty(prefix + "refused", refused);
        EXPECT_EQ(namesButWineReplaceLeftovers(folder), Names{"Peso.txt"});
    }
}

}  // namespace
}  // namespace tolvek
