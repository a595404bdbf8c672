#include "platform/win32/system_ports_win32.h"

#include "platform/win32/windows_api_win32.h"
// After windows.h: these build on its types.
#include <devguid.h>
#include <setupapi.h>
#include <winioctl.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/code_page_1252.h"
#include "platform/win32/unique_key_win32.h"

namespace tolvek {
namespace {

// Owns a SetupAPI device list and destroys it once.
class DeviceList {
  public:
    explicit DeviceList(HDEVINFO list) : list_(list) {}
    ~DeviceList() {
        if (valid()) {
            ::SetupDiDestroyDeviceInfoList(list_);
        }
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    HDEVINFO get() const { return list_; }
    bool valid() const { return list_ != INVALID_HANDLE_VALUE; }

  private:
    HDEVINFO list_;
};

// A port's name and its device's friendly name, in the program's bytes.
struct NamedPort {
    std::string port;
    std::string friendlyName;
};

// UTF-16 text as the program's bytes: each character the Windows-1252 byte that shows it, '?'
// for one it lacks (a surrogate pair is one character).
std::string programBytes(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    bool afterHighSurrogate = false;
    for (const wchar_t c : text) {
        const bool lowSurrogate = c >= 0xDC00 && c <= 0xDFFF;
        if (!(lowSurrogate && afterHighSurrogate)) {
            bytes.push_back(windows1252Byte(static_cast<char16_t>(c)));
        }
        afterHighSurrogate = c >= 0xD800 && c <= 0xDBFF;
    }
    return bytes;
}

// The text of a REG_SZ value of `size` bytes, without the terminating nulls; none for another
// type.
std::optional<std::wstring> stringValue(DWORD type, const wchar_t* data, DWORD size) {
    if (type != REG_SZ) {
        return std::nullopt;
    }
    std::wstring_view text(data, size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.remove_suffix(1);
    }
    return std::wstring(text);
}

// Every port name in SERIALCOMM, in the program's bytes.
std::vector<std::string> serialCommPorts() {
    std::vector<std::string> ports;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                        &opened) != ERROR_SUCCESS) {
        return ports;
    }
    const UniqueKey key(opened);
    std::wstring name(16384, L'\0');  // the longest value name the registry allows
    wchar_t data[256];
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD size = sizeof data;
        const LSTATUS status = ::RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr,
                                               &type, reinterpret_cast<BYTE*>(data), &size);
        if (status == ERROR_MORE_DATA) {
            continue;  // no port name is that long
        }
        if (status != ERROR_SUCCESS) {
            break;  // ERROR_NO_MORE_ITEMS after the last one
        }
        if (const auto port = stringValue(type, data, size); port && !port->empty()) {
            ports.push_back(programBytes(*port));
        }
    }
    return ports;
}

// The "PortName" in the device's own registry key; empty when it has none.
std::wstring devicePortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const UniqueKey key(
        ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE));
    if (!key.valid()) {
        return {};
    }
    wchar_t data[256];
    DWORD type = 0;
    DWORD size = sizeof data;
    if (::RegQueryValueExW(key.get(), L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(data),
                           &size) != ERROR_SUCCESS) {
        return {};
    }
    return stringValue(type, data, size).value_or(std::wstring());
}

std::wstring friendlyName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t data[512];
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                             reinterpret_cast<BYTE*>(data), sizeof data, nullptr)) {
        return {};
    }
    // The property's size is not asked for: the text ends at its null.
    data[std::size(data) - 1] = L'\0';
    return type == REG_SZ ? std::wstring(data) : std::wstring();
}

// The present devices of the set `guid` and `flags` choose, with a port name, added to `found`.
void addNamedPorts(const GUID& guid, DWORD flags, std::vector<NamedPort>& found) {
    const DeviceList devices(::SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags));
    if (!devices.valid()) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(devices.get(), index, &device)) {
            break;  // ERROR_NO_MORE_ITEMS after the last one
        }
        const std::wstring port = devicePortName(devices.get(), device);
        if (!port.empty()) {
            found.push_back(
                {programBytes(port), programBytes(friendlyName(devices.get(), device))});
        }
    }
}

bool sameLetters(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return upper(x) == upper(y); });
}

// The number of "COM<n>" (any letter case); none for another name.
std::optional<unsigned long> comNumber(std::string_view port) {
    if (port.size() < 4 || !sameLetters(port.substr(0, 3), "COM")) {
        return std::nullopt;
    }
    const std::string_view digits = port.substr(3);
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

// COM ports by number first, then other names by name.
auto sortKey(const std::string& port) {
    const std::optional<unsigned long> number = comNumber(port);
    return std::make_tuple(!number.has_value(), number.value_or(0), std::string_view(port));
}

}  // namespace

std::vector<SystemPort> listSystemPorts() {
    std::vector<std::string> names = serialCommPorts();
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return sortKey(a) < sortKey(b); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty()) {
        return {};
    }

    std::vector<NamedPort> devices;
    addNamedPorts(GUID_DEVCLASS_PORTS, DIGCF_PRESENT, devices);
    addNamedPorts(GUID_DEVINTERFACE_COMPORT, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, devices);

    std::vector<SystemPort> ports;
    ports.reserve(names.size());
    for (std::string& name : names) {
        const auto device = std::find_if(devices.begin(), devices.end(), [&](const NamedPort& d) {
            return sameLetters(d.port, name) && !d.friendlyName.empty();
        });
        std::string description = device == devices.end() ? "" : device->friendlyName;
        ports.push_back({std::move(name), std::move(description)});
    }
    return ports;
}

}  // namespace tolvek
