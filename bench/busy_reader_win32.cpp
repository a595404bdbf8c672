// How often a save of the weight file fails while another program keeps reading it, on the
// Windows build. The reader opens Peso.txt 300 times a second and holds it 1 to 5 ms each time
// (drawn evenly), sharing nothing, sharing reading, or sharing reading, writing and deleting
// (as README asks readers to); each reader against both ways of saving (a temporary file
// swapped in, and the content written in place where the folder refuses new files), with each
// wait: none, the former wait (60 ms) and the program's (200 ms), each with tries every 16 ms
// (Sleep(1) on Windows' default timer) and every 1 ms (the program's high-resolution timer).
// Prints one table.
//
//   busy_reader_bench [SAVES]      (200 saves, one every 10 ms, for each row)

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "base/failure.h"
#include "platform/text_files.h"
#include "platform/win32/pause_timer_win32.h"
#include "platform/win32/text_files_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"

namespace {

using namespace tolvek;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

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
    long opens = 0;
    long busy = 0;     // refused: the save held the file
    long missing = 0;  // no file under the name
    long empty = 0;
    Clock::duration heldFor{};  // the time the reader had the file open
};

// Opens the file at each of 300 slots a second, holds it 1 to 5 ms from the open, reads it and
// closes it, until `done`; a slot that passed during a longer hold is left out, as a reader
// that keeps its rate does. Times are absolute, so the timer's lateness does not add up.
void readBusily(const std::atomic<bool>& done, const std::string& path, DWORD share,
                ReaderCounts& counts) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> holdMicroseconds(1000, 5000);
    PauseTimer timer;
    const auto pauseUntil = [&timer](Clock::time_point end) {
        const auto now = Clock::now();
        if (end > now) {
            timer.pause(std::chrono::duration_cast<microseconds>(end - now));
        }
    };
    const auto slot = microseconds(1'000'000 / 300);
    auto slotStart = Clock::now();
    while (!done.load()) {
        const auto opened = Clock::now();
        const UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, share, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) {
            ++counts.opens;
            char block[64];
            DWORD got = 0;
            ::ReadFile(file.get(), block, sizeof block, &got, nullptr);
            counts.empty += got == 0 ? 1 : 0;
            pauseUntil(opened + microseconds(holdMicroseconds(random)));
            counts.heldFor += Clock::now() - opened;
        } else if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
            ++counts.missing;
        } else {
            ++counts.busy;
        }
        const auto now = Clock::now();
        do {
            slotStart += slot;
        } while (slotStart <= now);
        pauseUntil(slotStart);
    }
}

void measure(const char* readerName, DWORD share, const char* wayName, const FileCalls& calls,
             const char* waitName, const BusyFileWait& wait, int saves) {
    char tempFolder[MAX_PATH];
    ::GetTempPathA(sizeof tempFolder, tempFolder);
    const std::string folder =
        std::string(tempFolder) + "busy-reader-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\Peso.txt";
    replaceFileContent(path, "001250");

    std::atomic<bool> done{false};
    ReaderCounts counts;
    std::thread reader([&] { readBusily(done, path, share, counts); });
    int failed = 0;
    double longestMs = 0;
    const auto start = Clock::now();
    for (int save = 0; save < saves; ++save) {
        const auto saveStart = Clock::now();
        try {
            replaceFileContentWith(calls, wait, path, save % 2 == 0 ? "- - - - - -" : "001250");
        } catch (const Failure&) {
            ++failed;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - saveStart).count();
        longestMs = ms > longestMs ? ms : longestMs;
        ::Sleep(10);
    }
    done = true;
    reader.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
    const double heldShare = std::chrono::duration<double>(counts.heldFor).count() / seconds;
    std::printf("| %s | %s | %s | %d | %d | %.1f %% | %.0f | %.0f %% | %ld | %ld | %ld | %.1f |\n",
                readerName, wayName, waitName, saves, failed, 100.0 * failed / saves,
                counts.opens / seconds, 100.0 * heldShare, counts.busy, counts.missing,
                counts.empty, longestMs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int saves = argc > 1 ? std::atoi(argv[1]) : 200;
    std::printf(
        "| reader shares | save | wait, tries every | saves | failed | failed | reader opens/s "
        "| reader holds the file | reader refused | reader found none | reader found empty "
        "| longest save ms |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const struct {
        const char* name;
        DWORD share;
    } readers[] = {
        {"nothing", 0},
        {"reading", FILE_SHARE_READ},
        {"reading, writing, deleting", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    const struct {
        const char* name;
        FileCalls calls;
    } ways[] = {{"replaced", FileCalls{}}, {"in place", {.createFile = createRefusingNewFiles}}};
    const struct {
        const char* name;
        BusyFileWait wait;
    } waits[] = {
        {"none", kNoBusyFileWait},
        {"60 ms, 16 ms", {milliseconds(60), microseconds(16000)}},
        {"200 ms, 16 ms", {milliseconds(200), microseconds(16000)}},
        {"200 ms, 1 ms", kBusyFileWait},
    };
    for (const auto& reader : readers) {
        for (const auto& way : ways) {
            for (const auto& wait : waits) {
                measure(reader.name, reader.share, way.name, way.calls, wait.name, wait.wait,
                        saves);
            }
        }
    }
    return 0;
}
