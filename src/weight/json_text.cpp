/*
 * Maps each byte through windows1252Character to one 16-bit character, then writes that as UTF-8;
 * jsonString adds the quotes and escapes around the same two steps.
 */
#include "weight/json_text.h"

#include <cstdio>

#include "app/code_page_1252.h"

namespace tolvek {
namespace {

void appendUtf8(std::string& out, char16_t character) {
    const unsigned code = character;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        // U+20AC becomes E2 82 AC: the top four bits give 2, the middle six 0x02, the low six
        // 0x2C.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::string utf8FromWindows1252(std::string_view bytes) {
    std::string out;
    // No 16-bit character takes more than three bytes, so the appends stay within this
    // reservation.
    out.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        appendUtf8(out, windows1252Character(static_cast<unsigned char>(byte)));
    }
    return out;
}

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char byte : bytes) {
        // Goes through unsigned char because plain char may be signed, which would make 0x80
        // negative.
        const char16_t character = windows1252Character(static_cast<unsigned char>(byte));
        if (character == u'"' || character == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(character));
        } else if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) {
            // The escape takes six characters and a terminator, so eight bytes hold it.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(character));
            out += escaped;
        } else {
            appendUtf8(out, character);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace tolvek
