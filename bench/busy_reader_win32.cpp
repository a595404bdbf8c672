// How often a save of the weight file fails while another program keeps reading it, on the
// Windows build: a reader in a tight loop and one that reads every 100 ms (as an invoicing
// program polls), each against both ways of saving (a temporary file moved over the weight
// file, and the content written in place where the folder refuses new files), once without
// waiting for a busy file and once with the program's wait. Prints one table.
//
//   busy_reader_bench [SAVES]      (300 saves, one every 10 ms, for each row)
//
// The reader opens the file as the C runtime's fopen(…, "r") does (reading and writing
// shared), reads it whole and closes it.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/failure.h"
#include "platform/text_files.h"
#include "platform/win32/text_files_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"

namespace {

using namespace tolvek;
using Clock = std::chrono::steady_clock;

// The root of drive C for a normal user: no new file may be created there (Wine allows it).
HANDLE WINAPI createRefusingNewFiles(LPCSTR name, DWORD access, DWORD share,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                     HANDLE templateFile) {
    if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileA(name, access, share, security, disposition, flags, templateFile);
}

struct ReaderCounts {
    std::atomic<long> reads{0};
    std::atomic<long> refused{0};
    std::atomic<long> empty{0};
};

// Opens, reads whole and closes, as a reading program does.
void readOnce(const std::string& path, ReaderCounts& counts) {
    const UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        ++counts.refused;
        return;
    }
    char block[64];
    DWORD got = 0;
    ::ReadFile(file.get(), block, sizeof block, &got, nullptr);
    ++counts.reads;
    if (got == 0) {
        ++counts.empty;
    }
}

void readUntil(const std::atomic<bool>& done, const std::string& path, int pauseMs,
               ReaderCounts& counts) {
    while (!done.load()) {
        readOnce(path, counts);
        if (pauseMs > 0) {
            ::Sleep(static_cast<DWORD>(pauseMs));
        }
    }
}

void measure(const char* readerName, int readerPauseMs, const char* wayName,
             CreateFileCall createFile, const char* waitName, const BusyFileWait& wait, int saves) {
    char folderName[MAX_PATH];
    char tempFolder[MAX_PATH];
    ::GetTempPathA(sizeof tempFolder, tempFolder);
    std::snprintf(folderName, sizeof folderName, "%sbusy-reader-%lu", tempFolder,
                  ::GetCurrentProcessId());
    ::CreateDirectoryA(folderName, nullptr);
    const std::string path = std::string(folderName) + "\\Peso.txt";
    replaceFileContent(path, "001250");

    std::atomic<bool> done{false};
    ReaderCounts counts;
    std::thread reader([&] { readUntil(done, path, readerPauseMs, counts); });
    int failed = 0;
    double longestMs = 0;
    for (int save = 0; save < saves; ++save) {
        const auto start = Clock::now();
        try {
            replaceFileContentWith(createFile, wait, path,
                                   save % 2 == 0 ? "- - - - - -" : "001250");
        } catch (const Failure&) {
            ++failed;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        longestMs = ms > longestMs ? ms : longestMs;
        ::Sleep(10);
    }
    done = true;
    reader.join();
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folderName);
    std::printf("| %-16s | %-8s | %-9s | %5d | %6d | %6.1f %% | %7ld | %5ld | %8.1f |\n",
                readerName, wayName, waitName, saves, failed, 100.0 * failed / saves,
                counts.reads.load(), counts.empty.load(), longestMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int saves = argc > 1 ? std::atoi(argv[1]) : 300;
    std::printf(
        "| reader           | save     | wait      | saves | failed | failed   |   reads | empty | "
        "longest save ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    const struct {
        const char* name;
        int pauseMs;
    } readers[] = {{"tight loop", 0}, {"every 100 ms", 100}};
    const struct {
        const char* name;
        CreateFileCall createFile;
    } ways[] = {{"replaced", &::CreateFileA}, {"in place", createRefusingNewFiles}};
    const struct {
        const char* name;
        BusyFileWait wait;
    } waits[] = {{"none", kNoBusyFileWait}, {"60 ms", kBusyFileWait}};
    for (const auto& reader : readers) {
        for (const auto& way : ways) {
            for (const auto& wait : waits) {
                measure(reader.name, reader.pauseMs, way.name, way.createFile, wait.name, wait.wait,
                        saves);
            }
        }
    }
    return 0;
}
