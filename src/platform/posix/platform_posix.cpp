// The platform on POSIX: the OS layer's serial ports, files and folder claim, the C++ standard
// streams, and SIGTERM, SIGINT and SIGHUP as the end requests.

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "platform/os_platform.h"
#include "platform/posix/descriptor_limit_posix.h"
#include "platform/posix/system_ports_posix.h"
#include "platform/posix/termination_signals_posix.h"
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

class PosixPlatform final : public OsPlatform {
  public:
    StandardStreams& streams() override { return streams_; }
    std::unique_ptr<EndRequests> endRequests() const override {
        return std::make_unique<SignalEndRequests>();
    }
    FormFiles formFiles(const std::string& dir) const override {
        return FormFiles::inFolder(std::filesystem::absolute(dir).lexically_normal().string());
    }
    std::vector<SystemPort> systemPorts() const override { return listSystemPorts(); }
    // The running executable's name, as the system has it.
    std::string programFileName() const override {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string("tolvek1s") : path.filename().string();
    }

  private:
    PosixStreams streams_;
};

}  // namespace

std::unique_ptr<Platform> makePlatform() {
    ignoreBrokenPipes();
    raiseDescriptorLimit();
    return std::make_unique<PosixPlatform>();
}

}  // namespace tolvek
