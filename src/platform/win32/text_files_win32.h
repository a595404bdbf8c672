#pragma once
// The text files on Windows, with what a caller may choose about them: the system calls that
// create, replace and move files, and how long another program that holds a file for a moment
// is waited out (busy_file_wait_win32.h). readFileInBlocks and replaceFileContent
// (base/text_files.h) take the system's calls and kBusyFileWait; tests put in calls that
// refuse what Wine never refuses (a folder where a normal user may create no file, as the root
// of drive C on Windows) or that fail as Windows' ReplaceFile may.

#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/busy_file_wait_win32.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {

using CreateFileCall = decltype(&::CreateFileA);
using ReplaceFileCall = decltype(&::ReplaceFileA);
using MoveFileCall = decltype(&::MoveFileExA);

// The calls a save makes; each defaults to the system's.
struct FileCalls {
    CreateFileCall createFile = &::CreateFileA;
    ReplaceFileCall replaceFile = &::ReplaceFileA;
    MoveFileCall moveFile = &::MoveFileExA;
};

void readFileInBlocksWith(const BusyFileWait& wait, const std::string& path,
                          const std::function<bool(std::string_view block)>& consume);

void replaceFileContentWith(const FileCalls& calls, const BusyFileWait& wait,
                            const std::string& path, std::string_view bytes);

}  // namespace tolvek
