#pragma once
// The part of the platform both OS layers supply alike: each call goes to the function of
// that name which the OS layer this program links defines. Each OS layer adds its standard
// streams, end requests, paths and program name (platform_posix.cpp, platform_win32.cpp).

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform.h"
#include "platform/folder_claims.h"
#include "platform/log_files.h"
#include "platform/os_text_files.h"
#include "platform/serial_backend.h"
#include "platform/stale_temporary_files.h"
#include "platform/wakeups.h"

namespace tolvek {

class OsPlatform : public Platform {
  public:
    const TextFiles& textFiles() const override { return textFiles_; }
    std::unique_ptr<LogFile> logFile(const std::string& path) const override {
        return createLogFile(path);
    }
    std::unique_ptr<SerialBackend> serialBackend(std::vector<PortOption> ports) const override {
        return createSerialBackend(std::move(ports));
    }
    std::unique_ptr<Wakeup> wakeup() const override { return createWakeup(); }
    FolderKind folderKind(const std::string& dir) const override { return folderKindOf(dir); }
    std::string folderIdentity(const std::string& dir) const override {
        return tolvek::folderIdentity(dir);
    }
    std::unique_ptr<ClaimedFolder> claimFolder(const std::string& dir) const override {
        return tolvek::claimFolder(dir);
    }
    void removeStaleTemporaryFiles(const std::string& dir,
                                   std::string_view fileName) const override {
        tolvek::removeStaleTemporaryFiles(dir, fileName);
    }

  private:
    OsTextFiles textFiles_;
};

}  // namespace tolvek
