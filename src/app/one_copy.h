#pragma once
// One running copy per folder, the same on every system. Two copies for one folder would fight
// over its port and its weight file, so a start whose folder already has a running copy brings
// that copy's window to the front and ends with exit code 0. The OS layer says what a --dir
// path names and which folder it is; the window layer finds the running copy and raises it.
//
// folderOptionError: the line that refuses a --dir naming no folder (exit code 2); empty for a
//                    folder.
// folderKey:         the number that names a folder's running copy (a mutex, a socket, a mark
//                    on its window), from the folder's identity: its canonical path, case-folded
//                    where the file system ignores letter case. FNV-1a, 64 bits; never 0.
// folderKeyText:     the key as 16 lower-case hexadecimal digits.
// anotherCopyRunsText: the line of a start that found its folder's copy but could not have it
//                    come to the front (it runs as another user, say).

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvek {

enum class FolderKind { Folder, Missing, NotAFolder };

std::string folderOptionError(const std::string& dir, FolderKind kind);

std::uint64_t folderKey(std::string_view identity);

std::string folderKeyText(std::uint64_t key);

std::string anotherCopyRunsText(const std::string& dir);

}  // namespace tolvek
