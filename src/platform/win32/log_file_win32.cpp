// The change log's file on Windows.
//
// Opened for each line with FILE_APPEND_DATA (and the right to read its size), so that every
// write lands at the file's end, and closed again: a log moved away or deleted is made anew by
// the next line. It is shared for reading, writing and deleting, so that a program reading the
// log, or a second writer, neither stops nor is stopped by it. A program that holds the log without
// sharing writing (a spreadsheet that has it open) makes the line fail at once with error 32; the
// program never waits for it. The line, with the header before it when the file is empty,
// goes in one WriteFile.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/system_error_text_win32.h"
#include "platform/win32/unique_handle_win32.h"
#include "platform/win32/windows_api_win32.h"
#include "platform/log_files.h"

namespace tolvek {
namespace {

LogWriteFailure failureOf(const char* call, DWORD error) {
    return LogWriteFailure{call, static_cast<int>(error), systemErrorText(error)};
}

class Win32LogFile final : public LogFile {
  public:
    explicit Win32LogFile(std::string path) : path_(std::move(path)) {}

    std::optional<LogWriteFailure> append(std::string_view header, std::string_view line) override {
        UniqueHandle file(::CreateFileA(path_.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            return failureOf("CreateFileA", ::GetLastError());
        }
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size)) {
            return failureOf("GetFileSizeEx", ::GetLastError());
        }
        std::string bytes;
        if (size.QuadPart == 0) {
            bytes = header;
        }
        bytes += line;
        std::string_view left = bytes;
        while (!left.empty()) {
            DWORD written = 0;
            if (!::WriteFile(file.get(), left.data(), static_cast<DWORD>(left.size()), &written,
                             nullptr)) {
                return failureOf("WriteFile", ::GetLastError());
            }
            if (written == 0) {
                return failureOf("WriteFile", ERROR_DISK_FULL);
            }
            left.remove_prefix(written);
        }
        if (const DWORD closeError = file.close(); closeError != 0) {
            return failureOf("CloseHandle", closeError);
        }
        return std::nullopt;
    }

  private:
    std::string path_;
};

}  // namespace

std::unique_ptr<LogFile> createLogFile(const std::string& path) {
    return std::make_unique<Win32LogFile>(path);
}

}  // namespace tolvek
