#pragma once
// Two COM ports of this Wine prefix joined by a socat pseudo-terminal pair, for tests that
// run the real serial device under Wine: what is written through the writer port arrives at
// the reader port, which the port under test opens.
//
// socat puts its two links straight into the prefix's dosdevices folder (Wine's mount
// manager must be off, or it rewrites COM links). Each pair has port numbers of its own,
// derived from this process's id, so test processes can share one prefix at the same time.
// Wine's CreateProcess runs a Unix program but hands back no handle for it: socat's process
// id comes through a file, and vanish() ends it with /bin/kill, then waits until it has
// exited, which hangs both lines up as an unplugged adapter would.
//
// Wine lets a serial port be opened more than once (Windows would refuse): the pair keeps a
// second handle on the reader port to see how many bytes wait there.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "support/wait_until.h"

namespace tolvek::test {

// The Unix path of a Windows path, through Wine's own conversion.
inline std::string unixPathOf(const std::wstring& windowsPath) {
    using Convert = char*(CDECL*)(LPCWSTR);
    const FARPROC found =
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) {
        throw std::runtime_error("these tests run under Wine only");
    }
    char* path = reinterpret_cast<Convert>(reinterpret_cast<void*>(found))(windowsPath.c_str());
    if (path == nullptr) {
        throw std::runtime_error("Wine gave no Unix path");
    }
    std::string result(path);
    ::HeapFree(::GetProcessHeap(), 0, path);
    return result;
}

// Starts a Unix program; Wine gives no process handle to wait on.
inline void startUnixProgram(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        throw std::runtime_error("cannot start " + commandLine);
    }
    UniqueHandle(process.hProcess).reset();
    UniqueHandle(process.hThread).reset();
}

// True once the Unix process has exited (gone, or a zombie whose files are all closed).
inline bool unixProcessEnded(int pid) {
    std::ifstream stat("Z:\\proc\\" + std::to_string(pid) + "\\stat");
    std::stringstream text;
    text << stat.rdbuf();
    const std::string line = text.str();
    const auto end = line.rfind(')');
    if (!stat || end == std::string::npos || end + 2 >= line.size()) {
        return true;
    }
    const char state = line[end + 2];
    return state == 'Z' || state == 'X';
}

inline UniqueHandle openLine(const std::string& portName) {
    return UniqueHandle(::CreateFileA(("\\\\.\\" + portName).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, 0, nullptr));
}

class WineComPair {
  public:
    WineComPair() {
        static unsigned pairsMade = 0;
        const unsigned number = ::GetCurrentProcessId() * 16 + 2 * (pairsMade++ % 8) + 16;
        reader_ = "COM" + std::to_string(number);
        writer_ = "COM" + std::to_string(number + 1);
        std::string dosDevices = unixPathOf(L"C:\\");  // ".../dosdevices/c:/"
        dosDevices.erase(dosDevices.rfind('/', dosDevices.size() - 2));
        wchar_t temp[MAX_PATH];
        wchar_t file[MAX_PATH];
        if (::GetTempPathW(MAX_PATH, temp) == 0 || ::GetTempFileNameW(temp, L"tvk", 0, file) == 0) {
            throw std::runtime_error("no temporary file for the socat process id");
        }
        pidFile_ = file;
        command_ = "/bin/sh -c \"echo $$ > '" + unixPathOf(pidFile_.wstring()) +
                   "' && exec /usr/bin/socat -T 120 pty,raw,echo=0,link=" + dosDevices + "/" +
                   lowerCase(reader_) + " pty,raw,echo=0,link=" + dosDevices + "/" +
                   lowerCase(writer_) + "\"";
        start();
    }
    ~WineComPair() {
        try {
            if (pid_ != 0) {
                vanish();
            }
        } catch (...) {
            // A socat left behind ends itself after two idle minutes (-T 120).
        }
        ::DeleteFileW(pidFile_.c_str());
    }
    WineComPair(const WineComPair&) = delete;
    WineComPair& operator=(const WineComPair&) = delete;

    const std::string& readerName() const { return reader_; }
    const std::string& writerName() const { return writer_; }

    // Bytes that wait on the reader's line.
    DWORD queued() const {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(observer_.get(), &errors, &status)) {
            throw std::runtime_error("ClearCommError on the observing handle failed");
        }
        return status.cbInQue;
    }

    // Writes through the writer port and waits until the reader's line holds the bytes.
    void send(std::string_view bytes) {
        const DWORD before = queued();
        write(bytes);
        if (!waitUntil([&] { return queued() == before + bytes.size(); })) {
            throw std::runtime_error("the bytes sent did not arrive");
        }
    }

    // Writes through the writer port without waiting for the bytes to arrive (a read that
    // waits on the reader's line takes them as they come).
    void write(std::string_view bytes) {
        DWORD written = 0;
        if (!::WriteFile(writerLine_.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                         &written, nullptr) ||
            written != bytes.size()) {
            throw std::runtime_error("WriteFile through the writer port failed");
        }
    }

    // Ends socat and waits until it has exited: both lines and both links are gone.
    void vanish() {
        observer_.reset();
        writerLine_.reset();
        startUnixProgram("/bin/kill " + std::to_string(pid_));
        const int pid = std::exchange(pid_, 0);
        if (!waitUntil([&] { return unixProcessEnded(pid); })) {
            throw std::runtime_error("socat did not end");
        }
    }

    // Starts socat again under the same two port names.
    void comeBack() { start(); }

  private:
    static std::string lowerCase(std::string name) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; });
        return name;
    }

    // The process id once the shell has written it whole.
    int writtenPid() const {
        std::ifstream file(pidFile_);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.empty() || text.back() != '\n' ? 0 : std::stoi(text);
    }

    void start() {
        std::ofstream(pidFile_, std::ios::trunc).close();
        startUnixProgram(command_);
        const bool ready = waitUntil([&] {
            pid_ = pid_ != 0 ? pid_ : writtenPid();
            return pid_ != 0 && openLine(reader_).valid() && openLine(writer_).valid();
        });
        if (!ready) {
            throw std::runtime_error("socat did not make " + reader_ + " and " + writer_);
        }
        writerLine_ = openLine(writer_);
        observer_ = openLine(reader_);
    }

    std::string reader_;
    std::string writer_;
    std::filesystem::path pidFile_;
    std::string command_;
    int pid_ = 0;
    UniqueHandle writerLine_;
    UniqueHandle observer_;
};

}  // namespace tolvek::test
