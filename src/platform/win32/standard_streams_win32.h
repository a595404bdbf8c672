#pragma once
// Standard output and error of a window program, which Windows starts without a console.
//
// useParentConsole: attaches to the console of the process that started this one (cmd.exe,
//   PowerShell), when it has one, and points standard output and error at it, each only
//   where it does not already lead to a file or pipe (a redirection is kept). Returns
//   whether the program now has a console.
// leadsSomewhere: whether a standard handle names a console, file or pipe.
// HandleStream: an output stream over a handle (standard error by default) that writes its
//   bytes unchanged on every flush, and drops them silently when the handle leads nowhere
//   or a write fails: a program without a console loses the text, never its run.

#include <ostream>
#include <streambuf>
#include <string>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

bool useParentConsole();

bool leadsSomewhere(HANDLE handle);

class HandleStream : public std::ostream {
  public:
    explicit HandleStream(HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE));
    HandleStream(const HandleStream&) = delete;
    HandleStream& operator=(const HandleStream&) = delete;

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(HANDLE handle) : handle_(handle) {}

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;

      private:
        HANDLE handle_;
        std::string pending_;
    };
    Buffer buffer_;
};

}  // namespace tolvek
