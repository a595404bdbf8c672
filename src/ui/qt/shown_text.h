#pragma once
// The program's 8-bit texts as the window shows them: every byte one character of the
// Windows-1252 code page (its undefined positions as the Latin-1 controls of the same number),
// NUL included; and what the user types, back into bytes. Stored and saved texts stay bytes.

#include <QString>
#include <string>
#include <string_view>

#include "app/code_page_1252.h"

namespace tolvek {

inline QString shownText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(windows1252Character(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

// A character the code page lacks becomes '?'.
inline std::string bytesOf(const QString& text) {
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        bytes[static_cast<std::size_t>(i)] = windows1252Byte(text[i].unicode());
    }
    return bytes;
}

}  // namespace tolvek
