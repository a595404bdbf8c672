#include "platform/posix/regular_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace tolvek {

OpenedFile openRegularFile(const std::string& path, int access, LastLink lastLink,
                           mode_t creationMode) {
    const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (lastLink == LastLink::Refuse ? O_NOFOLLOW : 0);
    OpenedFile opened;
    opened.fd = UniqueFd(::open(path.c_str(), flags, creationMode));
    if (!opened.fd.valid()) {
        const int openError = errno;
        // ENXIO: a socket, a FIFO opened for writing without a reader, a device with nothing
        // behind it. ELOOP under O_NOFOLLOW: a link at the last component.
        const bool noRegularFile =
            openError == ENXIO || (openError == ELOOP && lastLink == LastLink::Refuse);
        opened.error = noRegularFile ? EACCES : openError;
        opened.call = "open";
        return opened;
    }
    if (::fstat(opened.fd.get(), &opened.status) != 0) {
        opened.error = errno;
    } else if (S_ISDIR(opened.status.st_mode)) {
        opened.error = EISDIR;
    } else if (!S_ISREG(opened.status.st_mode)) {
        opened.error = EACCES;
    }
    if (opened.error != 0) {
        opened.call = "fstat";
        opened.fd.reset();
    }
    return opened;
}

}  // namespace tolvek
