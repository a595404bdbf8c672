// The platform on POSIX: termios serial ports, the POSIX text files, flock on the folder, and
// SIGTERM, SIGINT and SIGHUP as the end requests.

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/log_files.h"
#include "platform/os_text_files.h"
#include "platform/posix/folder_claim_posix.h"
#include "platform/posix/termination_signals_posix.h"
#include "platform/serial_backend.h"
#include "platform/stale_temporary_files.h"
#include "program_entry.h"

namespace tolvek {
namespace {

class PosixStreams final : public StandardStreams {
  public:
    std::ostream& out() override { return std::cout; }
    std::ostream& err() override { return std::cerr; }
    bool outLeadsSomewhere() const override { return true; }
    bool errLeadsSomewhere() const override { return true; }
};

class SignalEndRequests final : public EndRequests {
  public:
    std::intptr_t handle() const override { return signals_.readFd(); }
    void take() override { signals_.drain(); }

  private:
    TerminationSignals signals_;
};

class PosixFolderClaim final : public ClaimedFolder {
  public:
    explicit PosixFolderClaim(FolderClaim claim) : claim_(std::move(claim)) {}

  private:
    FolderClaim claim_;
};

class PosixPlatform final : public Platform {
  public:
    StandardStreams& streams() override { return streams_; }
    const TextFiles& textFiles() const override { return textFiles_; }
    std::unique_ptr<LogFile> logFile(const std::string& path) const override {
        return createLogFile(path);
    }
    std::unique_ptr<SerialBackend> serialBackend(std::vector<PortOption> ports) const override {
        return createSerialBackend(std::move(ports));
    }
    std::unique_ptr<EndRequests> endRequests() const override {
        return std::make_unique<SignalEndRequests>();
    }
    FolderKind folderKind(const std::string& dir) const override { return folderKindOf(dir); }
    std::string folderIdentity(const std::string& dir) const override {
        return tolvek::folderIdentity(dir);
    }
    std::unique_ptr<ClaimedFolder> claimFolder(const std::string& dir) const override {
        std::optional<FolderClaim> claim = FolderClaim::take(dir);
        if (!claim) {
            return nullptr;
        }
        return std::make_unique<PosixFolderClaim>(std::move(*claim));
    }
    void removeStaleTemporaryFiles(const std::string& dir,
                                   std::string_view fileName) const override {
        tolvek::removeStaleTemporaryFiles(dir, fileName);
    }
    FormFiles formFiles(const std::string& dir) const override {
        return FormFiles::inFolder(std::filesystem::absolute(dir).lexically_normal().string());
    }
    // The running executable's name, as the system has it.
    std::string programFileName() const override {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string("tolvek1s") : path.filename().string();
    }

  private:
    PosixStreams streams_;
    OsTextFiles textFiles_;
};

}  // namespace

std::unique_ptr<Platform> makePlatform() {
    ignoreBrokenPipes();
    return std::make_unique<PosixPlatform>();
}

}  // namespace tolvek
