/*
 * Converts between raw bytes and their escaped text in one pass each way, without shared state.
 * parseEscapes gives up with no result at the first malformed escape, while escapedBytes can write
 * every byte value, and what it writes parses back to the same bytes.
 */
#include "scale/byte_escapes.h"

namespace tolvek {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string> parseEscapes(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(text[i]);
            continue;
        }
        // Steps onto the character after the backslash; a text that ends in a lone backslash is
        // refused.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 'r':
                bytes.push_back('\r');
                break;
            case 'n':
                bytes.push_back('\n');
                break;
            case 't':
                bytes.push_back('\t');
                break;
            case '\\':
                bytes.push_back('\\');
                break;
            case 'x': {
                // Here i stands on the x, and both digits must lie inside the text: for \x4 the
                // size is 3 and i is 1, so 3 >= 3 refuses it.
                if (i + 2 >= text.size()) {
                    return std::nullopt;
                }
                const int high = hexValue(text[i + 1]);
                const int low = hexValue(text[i + 2]);
                if (high < 0 || low < 0) {
                    return std::nullopt;
                }
                // For \x1B this gives 1 * 16 + 11 = 27.
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return bytes;
}

std::string escapedBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative; unsigned, they compare and index
        // kHex correctly.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\\') {
            text += "\\\\";
        } else if (byte < 0x20 || byte > 0x7E) {
            text += "\\x";
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0x0F]);
        } else {
            text.push_back(c);
        }
    }
    return text;
}

}  // namespace tolvek
