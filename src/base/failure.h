#pragma once
// The failures that leave a poll cycle and reach the error box. Every failure carries
// its 8-bit message text and the name of its kind (shown when start-up fails).
// Input/output failures carry the runtime's code and the fixed text for it. A failure that
// a system call raised also names that call ("CreateFileA", "open"), for standard error and
// tests; the message text stays the fixed one.

#include <exception>
#include <string>
#include <utility>

namespace tolvek {

class Failure : public std::exception {
  public:
    Failure(std::string kindName, std::string message, std::string call = {})
        : kindName_(std::move(kindName)), message_(std::move(message)), call_(std::move(call)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    const std::string& kindName() const { return kindName_; }
    // The system call that failed, empty when none is named.
    const std::string& call() const { return call_; }

  private:
    std::string kindName_;
    std::string message_;
    std::string call_;
};

// "File not found", "Invalid filename", ... or "I/O error %d" for a code without a text.
std::string inOutErrorText(int code);

// A text-file operation failed with `code` (2 not found, 3 bad path, 4 too many files,
// 5 access denied, 100+ the runtime's own codes, anything else as it is).
class EInOutError : public Failure {
  public:
    explicit EInOutError(int code, std::string call = {})
        : Failure("EInOutError", inOutErrorText(code), std::move(call)), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// A file could not be created or replaced: "Cannot create file "<path>". <system text>".
class EFCreateError : public Failure {
  public:
    explicit EFCreateError(std::string message, std::string call = {})
        : Failure("EFCreateError", std::move(message), std::move(call)) {}
};

// Writing a file's block failed: "Stream write error".
class EWriteError : public Failure {
  public:
    explicit EWriteError(std::string call = {})
        : Failure("EWriteError", "Stream write error", std::move(call)) {}
};

}  // namespace tolvek
