// Placeholder until the configuration file is read: the stored settings stay in force.
#include "scale/config_stage.h"

namespace tolvek {

PortSettings readPortSettings(const std::string&) {
    return PortSettings{"COM1", "4800", "n", "8", "1"};
}

void applyPortSettings(const PortSettings&, TComPort&) {}

}  // namespace tolvek
