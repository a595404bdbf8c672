#pragma once
// The full path of a file as messages name it.
//
// fullPathName: the absolute path that the system resolves `path` to (GetFullPathNameA:
//               relative names, doubled separators and steps up resolved); `path` as it is
//               spelled when it is already that path but for letter case, so that "c:\Peso.txt"
//               stays "c:\Peso.txt"; `path` unchanged when the system cannot resolve it.

#include <string>

namespace tolvek {

std::string fullPathName(const std::string& path);

}  // namespace tolvek
