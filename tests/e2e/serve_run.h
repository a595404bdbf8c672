#pragma once
// The real program with --serve on a pseudo-terminal written by the test as the scale, for the
// end-to-end tests of the HTTP service. It listens on a free port (--serve 0) and says which on
// standard error ("tolvek1s: serving http://127.0.0.1:PORT/").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/http_client.h"
#include "support/pty_pair.h"
#include "support/served_port.h"

namespace tolvek::e2e {

using test::servedPort;

class ServedProgram {
  public:
    explicit ServedProgram(std::vector<std::string> extraArgs = {}) {
        std::vector<std::string> options{"--serve", "0"};
        options.insert(options.end(), extraArgs.begin(), extraArgs.end());
        program.emplace(scaleLineLaunch(dir, pty, options));
        if (!waitUntil([this] { return servedPort(log()) != 0; }, kFewTicks)) {
            throw std::runtime_error("the program said no served address: " + log());
        }
        port = servedPort(log());
    }
    std::string weight() const { return readBytes(dir.file("Peso.txt")); }
    std::string log() const { return readBytes(dir.file("program.log")); }
    // Sends a frame and waits until the weight file holds `expected`.
    bool publishes(const std::string& frame, const std::string& expected) {
        pty.write(frame);
        return waitUntil([&] { return weight() == expected; }, kFewTicks);
    }

    TempDir dir;
    test::PtyPair pty;
    std::optional<SpawnedProcess> program;
    std::uint16_t port = 0;
};

}  // namespace tolvek::e2e
