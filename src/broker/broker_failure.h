#pragma once
// The MQTT publisher's failure at start, naming the call that refused:
// "Cannot use the MQTT broker mqtt://... (mosquitto_tls_set: This feature is not supported.)"
// "Cannot load the MQTT library libmosquitto.so.1 (dlopen: ...)"

#include <string>
#include <utility>

#include "base/failure.h"

namespace tolvek {

class BrokerFailure : public Failure {
  public:
    BrokerFailure(std::string message, std::string call)
        : Failure("EBrokerError", std::move(message), std::move(call)) {}
};

}  // namespace tolvek
