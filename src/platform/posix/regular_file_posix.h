#pragma once
// Opens the program's text files as regular files only. The open never blocks (a FIFO
// without a writer, a device) and what it opened is checked with fstat before any read or
// write: a FIFO, a device or a socket at a file's name is refused as access denied at once,
// so that it cannot hold up a tick. A terminal at a file's name never becomes the program's
// controlling terminal (O_NOCTTY).

#include <sys/stat.h>

#include <string>

#include "platform/posix/unique_fd_posix.h"

namespace tolvek {

// What a symbolic link as the last component of the path does.
enum class LastLink {
    Follow,  // the link is followed by the system
    Refuse,  // refused as access denied: the name was checked not to be a link before, so a
             // link there now was put there meanwhile and must not redirect the write
};

struct OpenedFile {
    UniqueFd fd;            // open only when error is 0
    struct stat status {};  // of the file opened
    int error = 0;          // 0, or the errno of the failed call (EACCES for no regular file)
    const char* call = "";  // the call that failed or refused the file: "open" or "fstat"
};

// `access` is O_RDONLY or O_WRONLY, with O_APPEND and O_CREAT where wanted (a file created gets
// `creationMode` less the umask); O_CLOEXEC, O_NOCTTY and O_NONBLOCK are added (O_NOFOLLOW with
// LastLink::Refuse). A folder gives EISDIR.
OpenedFile openRegularFile(const std::string& path, int access, LastLink lastLink,
                           mode_t creationMode = 0);

}  // namespace tolvek
