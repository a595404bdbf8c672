// The wake-up floor of live mode: no window, no event loop, only what the kernel does for a
// reader woken by a streaming line. Reads all the device holds, rests as live mode does
// (scale/arrival_watch.h), and again, until killed. Its CPU time beside the program's shows
// what the wake-ups themselves cost on this machine.
//
//   wake_floor DEVICE

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <thread>

#include "scale/arrival_watch.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wake_floor DEVICE\n");
        return 2;
    }
    const int device = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (device < 0) {
        std::perror("open");
        return 1;
    }
    termios line{};
    if (::tcgetattr(device, &line) == 0) {
        ::cfmakeraw(&line);
        ::tcsetattr(device, TCSANOW, &line);
    }
    std::array<char, 4096> buffer{};
    int quietRests = 0;
    while (true) {
        // As live mode: after a rest, what has come is read at once; after
        // kQuietRestsBeforeWaiting rests with nothing, the reader waits on the line.
        pollfd watched{device, POLLIN, 0};
        const bool waitOnLine = quietRests >= tolvek::kQuietRestsBeforeWaiting;
        if (::poll(&watched, 1, waitOnLine ? -1 : 0) > 0) {
            quietRests = 0;
            while (::read(device, buffer.data(), buffer.size()) ==
                   static_cast<ssize_t>(buffer.size())) {
            }
        } else {
            ++quietRests;
        }
        std::this_thread::sleep_for(tolvek::kArrivalRest);
    }
}
