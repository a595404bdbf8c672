#pragma once
// The port error an action raises; a test failure when it raises none.

#include <gtest/gtest.h>

#include "scale/com_port_types.h"

namespace tolvek::test {

template <typename Action>
EComPort portError(Action action) {
    try {
        action();
    } catch (const EComPort& error) {
        return error;
    }
    ADD_FAILURE() << "no port error was raised";
    return EComPort(CEPortNotOpen, 0);
}

}  // namespace tolvek::test
