#pragma once
// What the program needs from the system it runs on. Each OS layer makes one (makePlatform,
// program_entry.h) and the program core receives it; the logic links no OS code.
//
// StandardStreams: the program's standard output and error. A stream may lead nowhere (a
//                  Windows program started from Explorer has no console): what the program
//                  has to say before its window opens is then shown in a box instead.
// EndRequests:     the system's requests to end the program (SIGTERM/SIGINT/SIGHUP on POSIX,
//                  the console's Ctrl+C, closing, log-off and shut-down on Windows). handle()
//                  becomes signalled (a readable descriptor, a set event) once one has come,
//                  so that the window layer waits on it as on the port; take() takes the
//                  requests so far. Destroying it marks the ending done: a request that comes
//                  later, until the process exits, is absorbed and the exit code stays 0.
// ClaimedFolder:   this copy's hold on its folder, kept for as long as the program runs.
// Platform:
//   streams         the standard streams (made first: Windows attaches to the parent's console)
//   textFiles       the two text files
//   logFile         the change log's file at `path`
//   serialBackend   the serial ports, with the --port mappings
//   endRequests     starts taking the system's end requests; a Failure naming the call when it
//                   cannot
//   wakeup          a wake-up for the window thread (the HTTP service's tare and zero); a
//                   Failure naming the call when it cannot be made
//   folderKind      what a --dir path names
//   folderIdentity  the folder's identity for its running copy (canonical path, case-folded
//                   where the file system ignores letter case)
//   claimFolder     claims the folder for this copy; null when another copy holds it; a
//                   Failure naming the call when the claim cannot be made
//   removeStaleTemporaryFiles  the temporary files a killed run left beside `fileName`
//   formFiles       the two files' full paths in `dir`, the way this system writes them
//   programFileName the program's file name, as "Application Error" names the module
//   systemPorts     the serial ports the system has now, for the settings dialog: on Linux
//                   /dev/serial/by-id/* (described by their id), ttyUSB*, ttyACM* and the ttyS*
//                   that answer; on Windows every port of HARDWARE\DEVICEMAP\SERIALCOMM with
//                   its device's friendly name

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/one_copy.h"
#include "app/options.h"
#include "app/settings_session.h"
#include "app/tolvek1s_form.h"
#include "base/text_files.h"
#include "scale/scale_commands.h"
#include "scale/serial_device.h"
#include "weight/log_file.h"

namespace tolvek {

class StandardStreams {
  public:
    virtual ~StandardStreams() = default;
    virtual std::ostream& out() = 0;
    virtual std::ostream& err() = 0;
    virtual bool outLeadsSomewhere() const = 0;
    virtual bool errLeadsSomewhere() const = 0;
};

class EndRequests {
  public:
    virtual ~EndRequests() = default;
    virtual std::intptr_t handle() const = 0;
    virtual void take() = 0;
};

// A wake-up one thread gives another: handle() becomes signalled (a readable descriptor, a set
// event) once signal() has been called from any thread, and stays so until take().
class Wakeup {
  public:
    virtual ~Wakeup() = default;
    virtual std::intptr_t handle() const = 0;
    virtual void signal() noexcept = 0;
    virtual void take() = 0;
};

class ClaimedFolder {
  public:
    virtual ~ClaimedFolder() = default;
};

class Platform {
  public:
    virtual ~Platform() = default;
    virtual StandardStreams& streams() = 0;
    virtual const TextFiles& textFiles() const = 0;
    virtual std::unique_ptr<LogFile> logFile(const std::string& path) const = 0;
    virtual std::unique_ptr<SerialBackend> serialBackend(std::vector<PortOption> ports) const = 0;
    virtual std::unique_ptr<EndRequests> endRequests() const = 0;
    virtual std::unique_ptr<Wakeup> wakeup() const = 0;
    virtual FolderKind folderKind(const std::string& dir) const = 0;
    virtual std::string folderIdentity(const std::string& dir) const = 0;
    virtual std::unique_ptr<ClaimedFolder> claimFolder(const std::string& dir) const = 0;
    virtual void removeStaleTemporaryFiles(const std::string& dir,
                                           std::string_view fileName) const = 0;
    virtual FormFiles formFiles(const std::string& dir) const = 0;
    virtual std::string programFileName() const = 0;
    virtual std::vector<SystemPort> systemPorts() const = 0;
};

}  // namespace tolvek
