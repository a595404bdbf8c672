// The COM port list from the registry Windows keeps of present ports: the test writes its own
// SERIALCOMM values (volatile, as the HARDWARE branch is) and removes them at the end.
#include "platform/win32/system_ports_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/unique_key_win32.h"
#include "platform/win32/windows_api_win32.h"
// After windows.h: these build on its types.
#include <devguid.h>
#include <setupapi.h>

namespace tolvek {
namespace {

// Values the test adds to HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, deleted when it ends.
class SerialCommValues {
  public:
    SerialCommValues() {
        HKEY created = nullptr;
        const LSTATUS status =
            ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &created, nullptr);
        EXPECT_EQ(status, ERROR_SUCCESS) << "RegCreateKeyExW";
        key_ = UniqueKey(created);
    }
    ~SerialCommValues() {
        for (const std::wstring& name : names_) {
            ::RegDeleteValueW(key_.get(), name.c_str());
        }
    }
    SerialCommValues(const SerialCommValues&) = delete;
    SerialCommValues& operator=(const SerialCommValues&) = delete;

    // Names `port` under the device `device`, as a port driver does.
    void add(const std::wstring& device, const std::wstring& port) {
        names_.push_back(device);
        const LSTATUS status = ::RegSetValueExW(
            key_.get(), device.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
            static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
        EXPECT_EQ(status, ERROR_SUCCESS) << "RegSetValueExW";
    }

  private:
    UniqueKey key_;
    std::vector<std::wstring> names_;
};

// A device of the Ports class with a port name and a friendly name, removed when the test ends.
// Wine counts a registered device as present even without a driver; Windows would not.
class PortDevice {
  public:
    PortDevice(const std::wstring& port, const std::wstring& friendlyName)
        : list_(::SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr)) {
        device_.cbSize = sizeof device_;
        EXPECT_NE(list_, INVALID_HANDLE_VALUE) << "SetupDiCreateDeviceInfoList";
        registered_ = ::SetupDiCreateDeviceInfoW(list_, L"PORTS", &GUID_DEVCLASS_PORTS, nullptr,
                                                 nullptr, DICD_GENERATE_ID, &device_) &&
                      ::SetupDiRegisterDeviceInfo(list_, &device_, 0, nullptr, nullptr, nullptr);
        EXPECT_TRUE(registered_) << "SetupDiRegisterDeviceInfo " << ::GetLastError();
        EXPECT_TRUE(::SetupDiSetDeviceRegistryPropertyW(
            list_, &device_, SPDRP_FRIENDLYNAME,
            reinterpret_cast<const BYTE*>(friendlyName.c_str()),
            static_cast<DWORD>((friendlyName.size() + 1) * sizeof(wchar_t))))
            << "SetupDiSetDeviceRegistryPropertyW " << ::GetLastError();
        const UniqueKey key(::SetupDiCreateDevRegKeyW(list_, &device_, DICS_FLAG_GLOBAL, 0,
                                                      DIREG_DEV, nullptr, nullptr));
        EXPECT_TRUE(key.valid()) << "SetupDiCreateDevRegKeyW " << ::GetLastError();
        EXPECT_EQ(::RegSetValueExW(key.get(), L"PortName", 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(port.c_str()),
                                   static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS)
            << "RegSetValueExW";
    }
    ~PortDevice() {
        if (registered_) {
            ::SetupDiRemoveDevice(list_, &device_);
        }
        ::SetupDiDestroyDeviceInfoList(list_);
    }
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;

  private:
    HDEVINFO list_;
    SP_DEVINFO_DATA device_{};
    bool registered_ = false;
};

// The ports of `ports` whose names are in `wanted`, in the list's order.
std::vector<SystemPort> only(const std::vector<SystemPort>& ports,
                             const std::vector<std::string>& wanted) {
    std::vector<SystemPort> found;
    std::copy_if(ports.begin(), ports.end(), std::back_inserter(found), [&](const SystemPort& p) {
        return std::find(wanted.begin(), wanted.end(), p.device) != wanted.end();
    });
    return found;
}

unsigned long numberOf(const SystemPort& port) {
    return std::stoul(port.device.substr(3));
}

// Two digits and one: listed by number, not by text, each once, without a description since no
// present device has these names.
TEST(SystemPortsWin32, ListsEveryComPortByNumber) {
    SerialCommValues values;
    values.add(L"\\Device\\TolvekTest12", L"COM12");
    values.add(L"\\Device\\TolvekTest3", L"COM3");
    values.add(L"\\Device\\TolvekTest10", L"COM10");
    values.add(L"\\Device\\TolvekTest12Again", L"COM12");  // a second value naming COM12
    values.add(L"\\Device\\TolvekTestEmpty", L"");

    const std::vector<SystemPort> ports = listSystemPorts();
    const std::vector<SystemPort> expected = {{"COM3", ""}, {"COM10", ""}, {"COM12", ""}};
    EXPECT_EQ(only(ports, {"COM3", "COM10", "COM12"}), expected);

    // Wine's or the machine's own ports sit among them by number.
    for (const SystemPort& port : ports) {
        EXPECT_TRUE(port.device.starts_with("COM")) << port.device;
    }
    EXPECT_TRUE(std::is_sorted(
        ports.begin(), ports.end(),
        [](const SystemPort& a, const SystemPort& b) { return numberOf(a) < numberOf(b); }));
}

// The device's friendly name in the program's bytes: Windows-1252 where it has the character,
// '?' for one it lacks (the emoji, a surrogate pair).
TEST(SystemPortsWin32, DescribesPortByItsDevicesFriendlyName) {
    SerialCommValues values;
    values.add(L"\\Device\\TolvekTest12", L"COM12");
    const PortDevice device(L"COM12", L"Balan\u00e7a \u20ac \U0001F642 (COM12)");
    const std::string shown =
        "Balan\xe7"
        "a \x80 ? (COM12)";  // the c-cedilla and the euro sign in Windows-1252
    EXPECT_EQ(only(listSystemPorts(), {"COM12"}), (std::vector<SystemPort>{{"COM12", shown}}));
}

TEST(SystemPortsWin32, RemovedValuesAreNoLongerListed) {
    {
        SerialCommValues values;
        values.add(L"\\Device\\TolvekTest77", L"COM77");
        EXPECT_EQ(only(listSystemPorts(), {"COM77"}), (std::vector<SystemPort>{{"COM77", ""}}));
    }
    EXPECT_EQ(only(listSystemPorts(), {"COM77"}), std::vector<SystemPort>{});
}

}  // namespace
}  // namespace tolvek
