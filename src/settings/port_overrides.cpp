/*
 * Checks one key and value of the port settings and stores the result, and turns stored values
 * back into text. takePortSetting() finds the key ignoring letter case, checks the value in full
 * and only then writes the override, so a refused value leaves an earlier one in place. The three
 * name functions give texts that takePortSetting() accepts again.
 */
#include "settings/port_overrides.h"

#include <array>
#include <charconv>

#include "base/ascii_case.h"
#include "scale/port_config.h"

namespace tolvek {
namespace {

constexpr std::size_t kLongestDevice = 255;

bool oneOf(std::string_view text, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (equalIgnoringAsciiCase(text, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string takePortSetting(std::string_view key, std::string_view value,
                            PortOverrides& overrides) {
    if (equalIgnoringAsciiCase(key, "device")) {
        // The length is counted in bytes, so a name with non-ASCII characters reaches 255 sooner.
        if (value.empty() || value.size() > kLongestDevice) {
            return "needs a port name or device of 1 to 255 characters, e.g. COM12 or "
                   "/dev/ttyUSB0";
        }
        for (const char c : value) {
            // Where char is signed, a byte from 0x80 up would be negative and count as a control
            // character without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                return "a port name cannot hold control characters";
            }
        }
        overrides.device = std::string(value);
        return {};
    }
    if (equalIgnoringAsciiCase(key, "rate")) {
        std::uint32_t rate = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rate);
        // from_chars stops at the first byte that is not a digit, so "19200x" parses but is
        // refused because end falls short. A sign or a leading blank fails outright. 2147483648
        // fits the 32-bit type but exceeds the upper limit.
        if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
            rate == 0 || rate > 0x7FFFFFFF) {
            return "needs bits per second as a whole number, e.g. 19200";
        }
        overrides.rate = rate;
        return {};
    }
    if (equalIgnoringAsciiCase(key, "parity")) {
        // Checking the spelling first means parityFromText() is given just these ten texts, in
        // whatever letter case.
        if (!oneOf(value, {"None", "Odd", "Even", "Mark", "Space", "n", "o", "e", "m", "s"})) {
            return "needs None, Odd, Even, Mark or Space";
        }
        overrides.parity = parityFromText(value);
        return {};
    }
    if (equalIgnoringAsciiCase(key, "data-bits")) {
        if (!oneOf(value, {"5", "6", "7", "8"})) {
            return "needs 5, 6, 7 or 8";
        }
        overrides.dataBits = dataBitsFromText(value);
        return {};
    }
    if (equalIgnoringAsciiCase(key, "stop-bits")) {
        // Compared as text, not as a number: "2.0" is refused.
        if (!oneOf(value, {"1", "1.5", "2"})) {
            return "needs 1, 1.5 or 2";
        }
        overrides.stopBits = stopBitsFromText(value);
        return {};
    }
    return "not a setting of [port]";
}

// The enumerator's value is the index, so the names must stay in the enumeration's order and the
// value must lie in 0 to 4.
std::string parityName(TParityBits parity) {
    constexpr std::array<std::string_view, 5> names = {"None", "Odd", "Even", "Mark", "Space"};
    return std::string(names[static_cast<std::size_t>(parity)]);
}

std::string dataBitsName(TDataBits bits) {
    // The enumeration counts up from five data bits: value 3 gives "8".
    return std::to_string(5 + static_cast<int>(bits));
}

std::string stopBitsName(TStopBits bits) {
    // Indexed like parityName(): value 1 gives "1.5", and a value above 2 would read past the
    // array.
    constexpr std::array<std::string_view, 3> names = {"1", "1.5", "2"};
    return std::string(names[static_cast<std::size_t>(bits)]);
}

}  // namespace tolvek
