/*
 * Turns option or file text into raw bytes and joins a status letter, a weight and an end into one
 * frame. A malformed escape is reported as nullopt, which leaves the empty string free as a valid
 * result.
 */
#include "scale-sim/frames.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tolvek::sim {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower() is undefined for a negative char, hence the cast for bytes from 0x80 up.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<std::string> decodeEscapes(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 't':
                bytes += '\t';
                break;
            case '0':
                bytes += '\0';
                break;
            case '\\':
                bytes += '\\';
                break;
            case 'x': {
                // Both digits must lie inside the text: for \x4 the size is 3 and i is 1, so i + 2
                // reaches 3 and the escape is refused.
                if (i + 2 >= text.size()) {
                    return std::nullopt;
                }
                const int high = hexValue(text[i + 1]);
                const int low = hexValue(text[i + 2]);
                if (high < 0 || low < 0) {
                    return std::nullopt;
                }
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return bytes;
}

std::optional<std::string> frameEndFromText(std::string_view text) {
    const std::string name = lowerCase(text);
    if (name == "crlf") {
        return std::string("\r\n");
    }
    if (name == "cr") {
        return std::string("\r");
    }
    if (name == "lf") {
        return std::string("\n");
    }
    if (name == "none") {
        return std::string();
    }
    // A word without a backslash comes back as its own bytes, so an unknown name is no error.
    return decodeEscapes(text);
}

std::string weightText(long value) {
    // The clamp leaves at most six digits, so 6 - digits.size() cannot wrap below zero: 1250 gives
    // 001250, -5 gives 000000 and 1000000 gives 999999.
    const long clamped = std::clamp(value, 0L, 999999L);
    std::string digits = std::to_string(clamped);
    return std::string(6 - digits.size(), '0') + digits;
}

std::string frame(char status, std::string_view weight, std::string_view end) {
    std::string bytes(1, status);
    bytes += weight;
    bytes += end;
    return bytes;
}

}  // namespace tolvek::sim
