// Which device a configured port name opens on Windows.
#include "platform/win32/device_path_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvek {
namespace {

// One row of the table: `portName` is looked up in `mappings`, and `expected` is the whole string
// that must come back, prefix included. `name` becomes part of the test's name, so it has to be
// unique and made of letters and digits.
struct PathCase {
    std::string name;
    std::vector<PortMapping> mappings;
    std::string portName;
    std::string expected;
};

class DevicePathWin32 : public testing::TestWithParam<PathCase> {};

TEST_P(DevicePathWin32, IsTheDeviceNamespaceAndTheNameOrItsMapping) {
    EXPECT_EQ(devicePathFor(GetParam().mappings, GetParam().portName), GetParam().expected);
}

// COM10 against a mapping for COM1 shows that whole names are compared, not beginnings. In the
// last row 0xC9 and 0xE9 differ by 0x20, just as 'A' and 'a' do, so case folding that reached
// beyond A to Z would wrongly give COM4.
INSTANTIATE_TEST_SUITE_P(
    Rules, DevicePathWin32,
    testing::Values(
        PathCase{"UnmappedNameAsGiven", {}, "COM1", "\\\\.\\COM1"},
        PathCase{"UnmappedLowerCaseKept", {}, "com12", "\\\\.\\com12"},
        PathCase{"MappedNameIgnoringCase", {{"com1", "COM7"}}, "COM1", "\\\\.\\COM7"},
        PathCase{"LastMappingWins", {{"COM1", "COM7"}, {"Com1", "COM9"}}, "cOm1", "\\\\.\\COM9"},
        PathCase{"OtherNameUnmapped", {{"COM1", "COM7"}}, "COM10", "\\\\.\\COM10"},
        PathCase{"InTheDeviceNamespace", {}, "\\\\.\\COM23", "\\\\.\\COM23"},
        PathCase{
            "NonAsciiBytesMatchExactly", {{"PORT\xC9", "COM4"}}, "PORT\xE9", "\\\\.\\PORT\xE9"}),
    [](const testing::TestParamInfo<PathCase>& row) { return row.param.name; });

}  // namespace
}  // namespace tolvek
