#pragma once
// The window layer on Qt: the main window, boxes, tick pump and socket notifiers, and Qt's
// event loop. The running copy of a folder serves a local socket that later starts ask to
// bring its window to the front.
//
// The menu entry starts `env TOLVEK1S_MENU_START=1 tolvek1s`: with no --dir, such a start
// keeps the two files in the per-user folder $XDG_DATA_HOME/tolvek1s (by default
// ~/.local/share/tolvek1s), made at the first start, instead of whatever folder the desktop
// started it in.

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/window_layer.h"
#include "ui/qt/box_presenter.h"

namespace tolvek {

class MainWindow;

class QtWindowLayer final : public WindowLayer {
  public:
    QtWindowLayer();
    ~QtWindowLayer() override;

    ProgramDefaults defaults() const override;
    ShowMode startShowMode(ShowMode asked) const override { return asked; }
    void start(const std::string& programName,
               const std::vector<std::string>& frameworkArgs) override;
    QtBoxPresenter& boxes() override { return boxes_; }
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
    // Runs the dialog as the boxes run (QtBoxPresenter::runDialog), with or without a main
    // window; a loop ended by the program's end counts as Cancel.
    bool runSettingsDialog(SettingsSession& session) override;

  private:
    QtBoxPresenter boxes_;
    MainWindow* window_ = nullptr;  // the window made last; owned by the program
    std::vector<std::string> qtArgs_;
    std::vector<char*> qtArgv_;
    int qtArgc_ = 0;
    std::unique_ptr<QApplication> application_;
};

}  // namespace tolvek
