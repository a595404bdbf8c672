/*
 * Answers the publisher's three system questions on POSIX, each with one call or a constant.
 */
#include <unistd.h>

#include <climits>
#include <cstring>

#include "broker/broker_system.h"

namespace tolvek {

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is held back so the name stays zero-terminated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string trustedCertificateFolder() {
    return "/etc/ssl/certs";  // Debian's ca-certificates
}

std::string networkErrorText(int code) {
    return std::strerror(code);
}

}  // namespace tolvek
