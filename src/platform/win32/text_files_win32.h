#pragma once
// The text files on Windows, with the two things about them that a caller may choose: the
// call that opens and creates files, and how long another program that holds a file for a
// moment is waited out. readFileInBlocks and replaceFileContent (base/text_files.h) take the
// system's CreateFileA and kBusyFileWait; tests put in a call that refuses what Wine never
// refuses (a folder where a normal user may create no file, as the root of drive C on Windows).
//
// A save or a read that meets a file held by another program (sharing violation, lock
// violation, a replacement refused while the file is open) tries again every `pause` until
// `budget` has passed since its first try, then fails as it would have at once.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

using CreateFileCall = decltype(&::CreateFileA);

struct BusyFileWait {
    std::chrono::milliseconds budget;
    std::chrono::milliseconds pause;
};

// Tens of milliseconds: a reader's open and read take far less, and a tick stays short. A
// reader that reopens the file without pause takes it again within a few milliseconds, so
// the tries come every millisecond (every tick of the system's timer, where it is coarser).
inline constexpr BusyFileWait kBusyFileWait{std::chrono::milliseconds(60),
                                            std::chrono::milliseconds(1)};
// No second try.
inline constexpr BusyFileWait kNoBusyFileWait{std::chrono::milliseconds(0),
                                              std::chrono::milliseconds(0)};

void readFileInBlocksWith(const BusyFileWait& wait, const std::string& path,
                          const std::function<bool(std::string_view block)>& consume);

void replaceFileContentWith(CreateFileCall createFile, const BusyFileWait& wait,
                            const std::string& path, std::string_view bytes);

}  // namespace tolvek
