#pragma once
// What the MQTT publisher asks of the system.
//
// hostName:                 this computer's name, "" when the system cannot tell
// trustedCertificateFolder: where the system keeps the certificates TLS trusts, for mqtts://;
//                           "" where the build has no TLS
// networkErrorText:         the system's text for a network call's error code (errno, or what
//                           the library copied there from WSAGetLastError)

#include <string>

namespace tolvek {

std::string hostName();
std::string trustedCertificateFolder();
std::string networkErrorText(int code);

}  // namespace tolvek
