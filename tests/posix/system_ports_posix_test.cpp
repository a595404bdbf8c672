// The Linux port list on a temporary folder standing for /dev: udev's by-id links, USB and ACM
// nodes as plain files, and ttyS entries that do not answer as a UART (a plain file, a FIFO,
// links to /dev/null and to a real pseudo-terminal).
#include "platform/posix/system_ports_posix.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_pair.h"
#include "support/row_names.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFtdiId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
constexpr const char* kArduinoId = "usb-Arduino__www.arduino.cc__0043_75833353035351A0E0A1-if00";

class SystemPortsPosix : public testing::Test {
  protected:
    std::string dev() const { return dir_.path().string(); }
    void node(const std::string& name) const { test::writeBytes(dir_.file(name), ""); }
    void link(const std::string& name, const std::string& target) const {
        fs::create_symlink(target, dir_.path() / name);
    }
    void idLink(const std::string& name, const std::string& node) const {
        fs::create_directories(dir_.path() / "serial" / "by-id");
        link("serial/by-id/" + name, "../../" + node);
    }
    // The USB and ACM nodes, and names of the kinds that must never be listed.
    void usbNodesAndNoise() const {
        for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM0", "ttyUSB", "ttyUSBx",
                                 "ttyUSB1.old", "ttyACM-1", "console", "ttyS0", "ttyS1a"}) {
            node(name);
        }
    }

    test::TempDir dir_;
};

TEST_F(SystemPortsPosix, ListsByIdLinksThenUsbAndAcmNodesByNumber) {
    usbNodesAndNoise();
    idLink(kFtdiId, "ttyUSB0");
    idLink(kArduinoId, "ttyACM0");
    const std::string ids = dev() + "/serial/by-id/";
    const std::vector<SystemPort> expected = {
        {ids + kArduinoId, "Arduino www.arduino.cc 0043 75833353035351A0E0A1 (ttyACM0)"},
        {ids + kFtdiId, "FTDI FT232R USB UART A50285BI (ttyUSB0)"},
        {dev() + "/ttyUSB0", "same as FTDI FT232R USB UART A50285BI"},
        {dev() + "/ttyUSB2", ""},
        {dev() + "/ttyUSB10", ""},
        {dev() + "/ttyACM0", "same as Arduino www.arduino.cc 0043 75833353035351A0E0A1"},
    };
    EXPECT_EQ(listSystemPorts(dev()), expected);
}

TEST_F(SystemPortsPosix, WithoutByIdLinksListsTheNodesAlone) {
    usbNodesAndNoise();
    const std::vector<SystemPort> expected = {
        {dev() + "/ttyUSB0", ""},
        {dev() + "/ttyUSB2", ""},
        {dev() + "/ttyUSB10", ""},
        {dev() + "/ttyACM0", ""},
    };
    {
        SCOPED_TRACE("no serial/by-id folder");
        EXPECT_EQ(listSystemPorts(dev()), expected);
    }
    fs::create_directories(dir_.path() / "serial" / "by-id");
    {
        SCOPED_TRACE("an empty serial/by-id folder");
        EXPECT_EQ(listSystemPorts(dev()), expected);
    }
}

// A by-id entry that is no link (or a dangling one) is still listed, by its name.
TEST_F(SystemPortsPosix, ByIdEntryWithoutNodeIsListedByItsName) {
    fs::create_directories(dir_.path() / "serial" / "by-id");
    node(std::string("serial/by-id/") + kFtdiId);
    idLink("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "ttyUSB7");
    const std::string ids = dev() + "/serial/by-id/";
    const std::vector<SystemPort> expected = {
        {ids + kFtdiId, "FTDI FT232R USB UART A50285BI"},
        {ids + "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
         "Prolific Technology Inc. USB-Serial Controller (ttyUSB7)"},
    };
    EXPECT_EQ(listSystemPorts(dev()), expected);
}

// ttyS entries are probed as UARTs: none of these answers, so none is listed.
TEST_F(SystemPortsPosix, TtySThatDoesNotAnswerIsLeftOut) {
    const test::PtyPair pty;
    node("ttyS0");                                             // a plain file
    ASSERT_EQ(::mkfifo(dir_.file("ttyS1").c_str(), 0600), 0);  // no character device
    link("ttyS2", "/dev/null");                                // a character device, no UART
    link("ttyS3", pty.slavePath());                            // a terminal, no UART
    link("ttyS4", dir_.file("nowhere"));                       // a dangling link
    EXPECT_EQ(listSystemPorts(dev()), std::vector<SystemPort>{});
}

TEST_F(SystemPortsPosix, MissingFolderListsNothing) {
    EXPECT_EQ(listSystemPorts(dir_.file("missing")), std::vector<SystemPort>{});
}

// This machine's own /dev: whatever it holds, the list comes back, and every ttyS it names is
// a character device.
TEST_F(SystemPortsPosix, RealDevListsWithoutFailing) {
    const std::vector<SystemPort> ports = listSystemPorts("/dev");
    for (const SystemPort& port : ports) {
        SCOPED_TRACE(port.device);
        EXPECT_TRUE(port.device.starts_with("/dev/"));
        if (port.device.starts_with("/dev/ttyS")) {
            struct stat status {};
            ASSERT_EQ(::stat(port.device.c_str(), &status), 0);
            EXPECT_TRUE(S_ISCHR(status.st_mode));
            EXPECT_TRUE(port.description.starts_with("COM"));
        }
    }
}

struct IdCase {
    const char* name;
    const char* idName;
    const char* readable;
};

class ReadableSerialId : public testing::TestWithParam<IdCase> {};

TEST_P(ReadableSerialId, ShowsTheIdAsTheUserReadsIt) {
    EXPECT_EQ(readableSerialId(GetParam().idName), GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReadableSerialId,
    testing::Values(IdCase{"FtdiWithPortTail", kFtdiId, "FTDI FT232R USB UART A50285BI"},
                    IdCase{"AcmWithInterfaceTail", kArduinoId,
                           "Arduino www.arduino.cc 0043 75833353035351A0E0A1"},
                    IdCase{"SecondInterface", "usb-FTDI_Dual_RS232-HS-if01-port0",
                           "FTDI Dual RS232-HS"},
                    IdCase{"HexInterface", "usb-Vendor_Hub-if0a", "Vendor Hub"},
                    IdCase{"NoUsbPrefix", "pci-Intel_Serial-if00-port0", "pci-Intel Serial"},
                    IdCase{"NoTail", "usb-Silicon_Labs_CP2102", "Silicon Labs CP2102"},
                    // "-if" inside the name is kept when no two-digit interface number ends it.
                    IdCase{"IfInsideName", "usb-Serial-iface_1", "Serial-iface 1"},
                    IdCase{"PortWithoutNumber", "usb-Box-if00-port", "Box-if00-port"},
                    IdCase{"TrailingUnderscores", "usb-Box__-if00", "Box"},
                    IdCase{"Empty", "", ""}),
    test::RowName{});

}  // namespace
}  // namespace tolvek
