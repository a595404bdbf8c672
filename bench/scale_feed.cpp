// A scale on a pseudo-terminal for the benchmarks. Opens a pair, links PATH to the line the
// program opens, and sends one frame over and over: either a number of frames per second, or
// without pause at a line's bit rate (characters paced as start bit + 8 data bits + stop bits).
// Bytes that do not fit in the line's buffer are dropped, as an overrun would drop them.
//
//   scale_feed --link PATH [--frames-per-second F | --bits-per-second B [--stop-bits S]]
//              [--frame TEXT] [--seconds S]
// Without a pace it sends nothing and only holds the line. Ends after S seconds (default: on
// SIGTERM or SIGINT); prints the line's path on standard output once it is ready.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

struct FeedOptions {
    std::string link;
    double framesPerSecond = 0;
    double bitsPerSecond = 0;
    int stopBits = 2;
    std::string frame = "E001250\r\n";
    double seconds = 0;
};

FeedOptions parse(int argc, char** argv) {
    FeedOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--link") {
            options.link = value;
        } else if (name == "--frames-per-second") {
            options.framesPerSecond = std::atof(value);
        } else if (name == "--bits-per-second") {
            options.bitsPerSecond = std::atof(value);
        } else if (name == "--stop-bits") {
            options.stopBits = std::atoi(value);
        } else if (name == "--frame") {
            options.frame = value;
            // "\r\n" written as text ends the frame with CR LF.
            for (std::size_t at; (at = options.frame.find("\\r\\n")) != std::string::npos;) {
                options.frame.replace(at, 4, "\r\n");
            }
        } else if (name == "--seconds") {
            options.seconds = std::atof(value);
        } else {
            std::fprintf(stderr, "scale_feed: unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    if (options.link.empty()) {
        std::fprintf(stderr, "scale_feed: --link PATH is required\n");
        std::exit(2);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const FeedOptions options = parse(argc, argv);
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("scale_feed: openpty");
        return 1;
    }
    // The slave stays open here so that the line never hangs up; raw, so nothing echoes back.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::unlink(options.link.c_str());
    if (::symlink(name, options.link.c_str()) != 0) {
        std::perror("scale_feed: symlink");
        return 1;
    }
    std::printf("%s\n", name);
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double charsPerSecond = options.bitsPerSecond > 0
                                      ? options.bitsPerSecond / (1 + 8 + options.stopBits)
                                      : options.framesPerSecond * options.frame.size();
    const std::chrono::milliseconds step(options.bitsPerSecond > 0 ? 10 : 5);
    unsigned long long due = 0;
    unsigned long long sent = 0;
    unsigned long long dropped = 0;
    std::size_t frameAt = 0;
    std::string chunk;
    while (!stopRequested) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (options.seconds > 0 && elapsed >= options.seconds) {
            break;
        }
        // Whole frames at a frame pace, single characters at a line's pace.
        const double unitsDue =
            elapsed * (options.bitsPerSecond > 0 ? charsPerSecond : options.framesPerSecond);
        const auto target = static_cast<unsigned long long>(unitsDue) *
                            (options.bitsPerSecond > 0 ? 1 : options.frame.size());
        if (target > due) {
            chunk.clear();
            for (; due < target; ++due) {
                chunk.push_back(options.frame[frameAt]);
                frameAt = (frameAt + 1) % options.frame.size();
            }
            const ssize_t n = ::write(master, chunk.data(), chunk.size());
            const std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
            sent += written;
            dropped += chunk.size() - written;
        }
        // Drains anything the line sends back (nothing, once it is raw).
        char sink[256];
        while (::read(master, sink, sizeof sink) > 0) {
        }
        std::this_thread::sleep_for(step);
    }
    std::fprintf(stderr, "scale_feed: sent %llu bytes, dropped %llu\n", sent, dropped);
    ::unlink(options.link.c_str());
    ::close(slave);
    ::close(master);
    return 0;
}
