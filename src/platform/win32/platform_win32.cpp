// The platform on Windows: the OS layer's COM ports, files and folder claim, the standard
// handles (the parent's console attached), and the console's events as the end requests.

#include <memory>
#include <string>

#include "platform/os_platform.h"
#include "platform/win32/console_events_win32.h"
#include "platform/win32/full_path_win32.h"
#include "platform/win32/standard_streams_win32.h"
#include "platform/win32/system_ports_win32.h"
#include "program_entry.h"

namespace tolvek {
namespace {

// Made once the program has attached to its parent's console, so that each stream takes the
// handle it leads to from then on.
class Win32Streams final : public StandardStreams {
  public:
    std::ostream& out() override { return out_; }
    std::ostream& err() override { return err_; }
    bool outLeadsSomewhere() const override {
        return leadsSomewhere(::GetStdHandle(STD_OUTPUT_HANDLE));
    }
    bool errLeadsSomewhere() const override {
        return leadsSomewhere(::GetStdHandle(STD_ERROR_HANDLE));
    }

  private:
    HandleStream out_{::GetStdHandle(STD_OUTPUT_HANDLE)};
    HandleStream err_{::GetStdHandle(STD_ERROR_HANDLE)};
};

class ConsoleEndRequests final : public EndRequests {
  public:
    std::intptr_t handle() const override {
        return reinterpret_cast<std::intptr_t>(events_.requested());
    }
    void take() override { events_.take(); }

  private:
    ConsoleEvents events_;
};

std::string moduleName() {
    char path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string full(path, length < sizeof path ? length : 0);
    const std::size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

class Win32Platform final : public OsPlatform {
  public:
    StandardStreams& streams() override { return streams_; }
    std::unique_ptr<EndRequests> endRequests() const override {
        return std::make_unique<ConsoleEndRequests>();
    }
    // `dir` stands for drive C; a relative one is made absolute.
    FormFiles formFiles(const std::string& dir) const override {
        return FormFiles::inFolder(fullPathName(dir), '\\');
    }
    std::vector<SystemPort> systemPorts() const override { return listSystemPorts(); }
    std::string programFileName() const override { return moduleName(); }

  private:
    bool console_ = useParentConsole();  // first: the streams take the handles it leaves
    Win32Streams streams_;
};

}  // namespace

std::unique_ptr<Platform> makePlatform() {
    return std::make_unique<Win32Platform>();
}

}  // namespace tolvek
