#pragma once
// The window layer on Win32: the main window, boxes, tick pump and registered waits, and the
// thread's message loop, which applies the shortcut keys of the window a key is for. The
// running copy of a folder marks its main window, which later
// starts find and bring to the front.

#include <memory>
#include <string>
#include <vector>

#include "app/window_layer.h"
#include "ui/win32/box_presenter_win32.h"

namespace tolvek {

class MainWindow;

class Win32WindowLayer final : public WindowLayer {
  public:
    ProgramDefaults defaults() const override { return kWindowsProgram; }
    ShowMode startShowMode(ShowMode asked) const override;
    void start(const std::string& programName,
               const std::vector<std::string>& frameworkArgs) override;
    Win32BoxPresenter& boxes() override { return boxes_; }
    std::unique_ptr<TimerDriver> makeTicks(std::function<void()> onTick) override;
    std::unique_ptr<ArrivalWatch> makeWatch(std::function<void()> onSignalled) override;
    std::unique_ptr<ProgramWindow> makeWindow(TApplication& application,
                                              WindowRequests requests) override;
    std::unique_ptr<Hold> serveRunningCopy(std::uint64_t key, std::function<bool()> running,
                                           std::ostream& err) override;
    bool raiseRunningCopy(const std::string& programName, std::uint64_t key) override;
    void runLoop(const std::function<bool()>& ended) override;
    void quitLoop() override;
    void showNotice(const std::string& text, NoticeKind kind) override;
    void showStartupFailure(const std::string& text) override;
    // Owned by the main window while there is one (it is disabled meanwhile), else by none.
    bool runSettingsDialog(SettingsSession& session) override;

  private:
    Win32BoxPresenter boxes_;
    MainWindow* window_ = nullptr;  // the window made last; owned by the program
};

}  // namespace tolvek
