#pragma once
// Readable names for parameterised rows, so that test lists show what a row is about
// rather than a dump of its bytes.

#include <gtest/gtest.h>

#include <string>

namespace tolvek::test {

// Names a row by its `name` field (letters, digits and underscores only).
struct RowName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

inline const char* parityName(int parity) {
    static const char* const names[] = {"NoParity", "Odd", "Even", "Mark", "Space"};
    return names[parity];
}

inline const char* stopBitsName(int stopBits) {
    static const char* const names[] = {"OneStop", "OneAndAHalfStop", "TwoStop"};
    return names[stopBits];
}

}  // namespace tolvek::test
