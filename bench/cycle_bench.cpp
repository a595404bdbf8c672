// The poll cycle without a window: TTolvek1s::Timer1Timer run over and over with a headless
// host, on real files in a fresh folder and on a real pseudo-terminal. Before each cycle the
// "scale" writes a few whole frames, and the cycle starts once they have reached the line,
// so every cycle reads, shows and saves a weight with the configuration unchanged.
//
//   cycle_bench [--cycles N] [--warmup W] [--frames-per-cycle K] [--folder DIR]
//               [--config-lines BYTES | --config-line BYTES]
//
// Prints key=value lines: heap allocations (operator new) and bytes per measured cycle, live
// allocations and resident memory after the warm-up and at the end, peak resident memory, and
// the mean time of a cycle. Under callgrind, collect only measured_cycle
// (--toggle-collect=measured_cycle) to get the instructions of a cycle.
//
// A large configuration file instead of the one line: --config-lines gives a file of about
// BYTES bytes of lines for another port, the line used last; --config-line gives one line of
// BYTES bytes that begins with the line used. Either way the settings stay the same.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "app/tolvek1s_form.h"
#include "platform/os_text_files.h"
#include "platform/serial_backend.h"
#include "support/headless_host.h"

// --- counting allocator ---------------------------------------------------------------------

namespace {

std::atomic<unsigned long long> allocationCount{0};
std::atomic<unsigned long long> allocatedBytes{0};
std::atomic<unsigned long long> releaseCount{0};

void* countedAllocation(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void countedRelease(void* block) {
    if (block != nullptr) {
        releaseCount.fetch_add(1, std::memory_order_relaxed);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
void operator delete(void* block) noexcept {
    countedRelease(block);
}
void operator delete[](void* block) noexcept {
    countedRelease(block);
}
void operator delete(void* block, std::size_t) noexcept {
    countedRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    countedRelease(block);
}

// One measured cycle; a plain name for callgrind's --toggle-collect.
extern "C" __attribute__((noinline)) void measured_cycle(tolvek::TTolvek1s& form) {
    form.Timer1Timer();
}

namespace {

// What the configuration file holds.
enum class ConfigShape { OneLine, ManyLines, LongLine };

struct BenchOptions {
    long cycles = 100000;
    long warmup = 100;
    int framesPerCycle = 4;
    std::string folder;
    ConfigShape configShape = ConfigShape::OneLine;
    std::size_t configBytes = 0;
};

BenchOptions parse(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--cycles") {
            options.cycles = std::atol(value);
        } else if (name == "--warmup") {
            options.warmup = std::atol(value);
        } else if (name == "--frames-per-cycle") {
            options.framesPerCycle = std::atoi(value);
        } else if (name == "--folder") {
            options.folder = value;
        } else if (name == "--config-lines" || name == "--config-line") {
            options.configShape =
                name == "--config-lines" ? ConfigShape::ManyLines : ConfigShape::LongLine;
            options.configBytes = static_cast<std::size_t>(std::atoll(value));
        } else {
            std::fprintf(stderr, "cycle_bench: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + key.size());
        }
    }
    return -1;
}

long residentKiB() {
    return statusKiB("VmRSS:");
}

// Writes the configuration file; its settings are always those of the line used.
void writeConfig(const std::string& path, ConfigShape shape, std::size_t bytes) {
    const std::string used = "mode:com1,4800,n,8,2";
    std::ofstream config(path, std::ios::binary | std::ios::trunc);
    if (shape == ConfigShape::ManyLines) {
        const std::string other = "mode:com3,1200,o,7,1\r\n";
        const std::string block = [&] {
            std::string lines;
            while (lines.size() + other.size() <= 64 * 1024) {
                lines += other;
            }
            return lines;
        }();
        for (std::size_t written = 0; written + block.size() <= bytes; written += block.size()) {
            config << block;
        }
        config << used << "\r\n";
    } else if (shape == ConfigShape::LongLine) {
        // Written in pieces, so that the peak measured is the cycle's, not this one's.
        const std::string filler(64 * 1024, ',');
        config << used;
        for (std::size_t left = bytes > used.size() ? bytes - used.size() : 0; left > 0;) {
            const std::size_t piece = std::min(left, filler.size());
            config.write(filler.data(), static_cast<std::streamsize>(piece));
            left -= piece;
        }
        config << "\r\n";
    } else {
        config << used << "\r\n";
    }
}

std::string makeFolder(const std::string& wanted) {
    if (!wanted.empty()) {
        std::filesystem::create_directories(wanted);
        return wanted;
    }
    std::string templ = (std::filesystem::temp_directory_path() / "tolvek-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return templ;
}

// Writes the frames and waits until the line holds them.
void sendFrames(int master, int slave, const std::string& frames) {
    if (::write(master, frames.data(), frames.size()) != static_cast<ssize_t>(frames.size())) {
        throw std::runtime_error("write to the pseudo-terminal failed");
    }
    pollfd ready{slave, POLLIN, 0};
    if (::poll(&ready, 1, 1000) != 1) {
        throw std::runtime_error("frames did not reach the line");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const BenchOptions options = parse(argc, argv);
    const std::string folder = makeFolder(options.folder);

    int master = -1;
    int slave = -1;
    char line[256] = {};
    if (::openpty(&master, &slave, line, nullptr, nullptr) != 0) {
        std::perror("cycle_bench: openpty");
        return 1;
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);

    writeConfig(folder + "/ConfigPorta.txt", options.configShape, options.configBytes);
    std::string frames;
    for (int i = 0; i < options.framesPerCycle; ++i) {
        frames += "E001250\r\n";
    }

    unsigned long long measuredAllocations = 0;
    unsigned long long measuredBytes = 0;
    std::chrono::steady_clock::duration measuredTime{};
    long liveAtStart = 0;
    long residentAtStart = 0;
    {
        const auto serial = tolvek::createSerialBackend({{"COM1", line}});
        tolvek::test::HeadlessHost host;
        const tolvek::OsTextFiles osFiles;
        tolvek::TTolvek1s form(host, *serial, osFiles, tolvek::FormFiles::inFolder(folder));

        for (long i = 0; i < options.warmup; ++i) {
            sendFrames(master, slave, frames);
            form.Timer1Timer();
        }
        liveAtStart = static_cast<long>(allocationCount - releaseCount);
        residentAtStart = residentKiB();
        for (long i = 0; i < options.cycles; ++i) {
            sendFrames(master, slave, frames);
            const unsigned long long allocationsBefore = allocationCount;
            const unsigned long long bytesBefore = allocatedBytes;
            const auto started = std::chrono::steady_clock::now();
            measured_cycle(form);
            measuredTime += std::chrono::steady_clock::now() - started;
            measuredAllocations += allocationCount - allocationsBefore;
            measuredBytes += allocatedBytes - bytesBefore;
        }
        const long liveAtEnd = static_cast<long>(allocationCount - releaseCount);
        const long residentAtEnd = residentKiB();
        const double cycles = options.cycles > 0 ? static_cast<double>(options.cycles) : 1.0;
        std::printf("cycles=%ld\n", options.cycles);
        std::printf("allocations_per_cycle=%.3f\n", measuredAllocations / cycles);
        std::printf("allocated_bytes_per_cycle=%.1f\n", measuredBytes / cycles);
        std::printf("live_allocations_start=%ld\n", liveAtStart);
        std::printf("live_allocations_end=%ld\n", liveAtEnd);
        std::printf("rss_kib_start=%ld\n", residentAtStart);
        std::printf("rss_kib_end=%ld\n", residentAtEnd);
        std::printf("rss_kib_peak=%ld\n", statusKiB("VmHWM:"));
        std::printf(
            "config_bytes=%lld\n",
            static_cast<long long>(std::filesystem::file_size(folder + "/ConfigPorta.txt")));
        std::printf("us_per_cycle=%.1f\n",
                    std::chrono::duration<double, std::micro>(measuredTime).count() / cycles);
        std::printf("label=%s\n", form.Label1->Caption() == frames ? "frames" : "other");
        std::printf("memo=%s\n", form.Memo1->Text().c_str());
    }
    ::close(slave);
    ::close(master);
    if (options.folder.empty()) {
        std::filesystem::remove_all(folder);
    }
    return 0;
}
