/*
 * Checks which device path a port name yields on POSIX, as one table of cases run through a single
 * test. Each case hands its own mappings and a name to devicePathFor and compares the answer,
 * where std::nullopt stands for a name that must lead to no device. The cases share nothing but a
 * constant list of mappings, so they can run in any order.
 */
#include "platform/posix/device_path_posix.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/row_names.h"

namespace tolvek {
namespace {

struct PathCase {
    const char* name;
    std::vector<PortMapping> mappings;
    std::string portName;
    std::optional<std::string> device;
};

class DevicePathPosix : public testing::TestWithParam<PathCase> {};

TEST_P(DevicePathPosix, NameOpensOnlyWhatTheRulesGive) {
    const PathCase& c = GetParam();
    EXPECT_EQ(devicePathFor(c.mappings, c.portName), c.device);
}

// COM1 and com1 differ only in letter case, so the name Com1 matches both and the order of the
// entries decides: the later one, /dev/ttyUSB1, is expected.
const std::vector<PortMapping> kMapped = {
    {"Scale", "/dev/serial/by-id/usb-scale"},
    {"COM1", "/dev/ttyUSB0"},
    {"com1", "/dev/ttyUSB1"},
};

// Without a mapping the number drops by one, COM1 to ttyS0 and com12 to ttyS11. Nine digits are
// the most accepted. A mapping must match the whole name, so Scale2 finds nothing, and a path that
// starts with /dev/ is still refused when it climbs out through "..".
INSTANTIATE_TEST_SUITE_P(
    Rules, DevicePathPosix,
    testing::Values(PathCase{"Com1", {}, "COM1", "/dev/ttyS0"},
                    PathCase{"LowerCaseCom12", {}, "com12", "/dev/ttyS11"},
                    PathCase{"MixedCaseCom3", {}, "cOm3", "/dev/ttyS2"},
                    PathCase{"NineDigits", {}, "COM123456789", "/dev/ttyS123456788"},
                    PathCase{"MappedName", kMapped, "SCALE", "/dev/serial/by-id/usb-scale"},
                    PathCase{"LastMappingWins", kMapped, "Com1",
                             "/dev/ttyUSB1"},  // the last mapping wins
                    PathCase{"UnmappedComFallsBack", kMapped, "COM2", "/dev/ttyS1"},
                    // Names that name no device.
                    PathCase{"Com0", {}, "COM0", std::nullopt},
                    PathCase{"LeadingZero", {}, "COM01", std::nullopt},
                    PathCase{"NoNumber", {}, "COM", std::nullopt},
                    PathCase{"TrailingBlank", {}, "COM1 ", std::nullopt},
                    PathCase{"MinusSign", {}, "COM-1", std::nullopt},
                    PathCase{"PlusSign", {}, "COM+1", std::nullopt},
                    PathCase{"TenDigits", {}, "COM1234567890", std::nullopt},
                    PathCase{"Lpt1", {}, "LPT1", std::nullopt},
                    PathCase{"Empty", {}, "", std::nullopt},
                    // A device named in full, as only the settings file can.
                    PathCase{"DevicePath", {}, "/dev/ttyS0", "/dev/ttyS0"},
                    PathCase{"ById", {}, "/dev/serial/by-id/usb-x", "/dev/serial/by-id/usb-x"},
                    PathCase{"NetworkScale", {}, "tcp://10.0.0.5:4001", "tcp://10.0.0.5:4001"},
                    PathCase{"OutOfDev", {}, "/dev/../etc/passwd", std::nullopt},
                    PathCase{"DevParent", {}, "/dev/..", std::nullopt},
                    PathCase{"OtherFolder", {}, "/etc/passwd", std::nullopt},
                    PathCase{"RelativeDevice", {}, "dev/ttyS0", std::nullopt},
                    PathCase{"WindowsDeviceName", {}, "\\\\.\\COM1", std::nullopt},
                    PathCase{"MappedNamePlusDigit", kMapped, "Scale2", std::nullopt}),
    test::RowName());

}  // namespace
}  // namespace tolvek
