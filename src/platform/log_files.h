#pragma once
// The change log's file on this OS (log_file_posix.cpp, log_file_win32.cpp): weight/log_file.h
// says how it behaves. Nothing is opened until the first append.

#include <memory>
#include <string>

#include "weight/log_file.h"

namespace tolvek {

std::unique_ptr<LogFile> createLogFile(const std::string& path);

}  // namespace tolvek
