#pragma once
// The program's 8-bit texts as Qt strings: every byte is one Latin-1 character, NUL included.

#include <QString>
#include <string>

namespace tolvek {

inline QString fromLatin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tolvek
