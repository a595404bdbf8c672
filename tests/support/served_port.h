#pragma once
// Where the program with --serve listens: it says so on standard error as
// "tolvek1s: serving http://HOST:PORT/", which the end-to-end tests read from its log.

#include <cstdint>
#include <string>

namespace tolvek::test {

// The port in a "serving http://HOST:PORT/" line of `log`, or 0.
inline std::uint16_t servedPort(const std::string& log) {
    const std::size_t at = log.find("serving http://");
    if (at == std::string::npos) {
        return 0;
    }
    const std::size_t slash = log.find('/', at + 15);
    const std::size_t colon = log.rfind(':', slash);
    if (slash == std::string::npos || colon == std::string::npos || colon < at) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(log.substr(colon + 1, slash - colon - 1)));
}

}  // namespace tolvek::test
