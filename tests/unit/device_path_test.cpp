/*
 * Checks how a port name and a list of mappings turn into a device path. Each row passes both to
 * devicePathFor() and compares the result with the expected path, or with nullopt where the name
 * must open nothing.
 */
#include "platform/posix/device_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvek {
namespace {

struct PathCase {
    std::vector<PortMapping> mappings;
    std::string portName;
    std::optional<std::string> device;
};

class DevicePath : public testing::TestWithParam<PathCase> {};

TEST_P(DevicePath, NameOpensOnlyWhatTheTwoRulesGive) {
    const PathCase& c = GetParam();
    EXPECT_EQ(devicePathFor(c.mappings, c.portName), c.device);
}

// The last two names differ only in case, so they compete for the same port.
const std::vector<PortMapping> kMapped = {
    {"Scale", "/dev/serial/by-id/usb-scale"},
    {"COM1", "/dev/ttyUSB0"},
    {"com1", "/dev/ttyUSB1"},
};

// COM numbers count from 1 and ttyS numbers from 0, so "com12" expects /dev/ttyS11. A mapping goes
// before that rule: "Com1" expects ttyUSB1, not ttyS0, while the unmapped "COM2" still gets ttyS1.
// Nine digits are accepted and ten are not.
INSTANTIATE_TEST_SUITE_P(
    Rules, DevicePath,
    testing::Values(PathCase{{}, "COM1", "/dev/ttyS0"}, PathCase{{}, "com12", "/dev/ttyS11"},
                    PathCase{{}, "cOm3", "/dev/ttyS2"},
                    PathCase{{}, "COM123456789", "/dev/ttyS123456788"},
                    PathCase{kMapped, "SCALE", "/dev/serial/by-id/usb-scale"},
                    PathCase{kMapped, "Com1", "/dev/ttyUSB1"},  // the last mapping wins
                    PathCase{kMapped, "COM2", "/dev/ttyS1"},
                    // Names that name no device.
                    PathCase{{}, "COM0", std::nullopt}, PathCase{{}, "COM01", std::nullopt},
                    PathCase{{}, "COM", std::nullopt}, PathCase{{}, "COM1 ", std::nullopt},
                    PathCase{{}, "COM-1", std::nullopt}, PathCase{{}, "COM+1", std::nullopt},
                    PathCase{{}, "COM1234567890", std::nullopt}, PathCase{{}, "LPT1", std::nullopt},
                    PathCase{{}, "", std::nullopt}, PathCase{{}, "/dev/ttyS0", std::nullopt},
                    PathCase{{}, "\\\\.\\COM1", std::nullopt},
                    PathCase{kMapped, "Scale2", std::nullopt}));

}  // namespace
}  // namespace tolvek
