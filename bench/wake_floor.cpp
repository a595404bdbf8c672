// The wake-up floor of live mode: no window, no event loop, only what the kernel does for a
// reader woken by a streaming line. Waits until the device is readable, reads all it holds,
// rests for live mode's rest, and again, until killed. Its CPU time beside the program's shows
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
    while (true) {
        pollfd watched{device, POLLIN, 0};
        if (::poll(&watched, 1, -1) < 0) {
            continue;
        }
        while (::read(device, buffer.data(), buffer.size()) ==
               static_cast<ssize_t>(buffer.size())) {
        }
        std::this_thread::sleep_for(tolvek::kArrivalRest);
    }
}
