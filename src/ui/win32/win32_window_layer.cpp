#include "ui/win32/win32_window_layer.h"

// The common controls' header needs the Windows headers before it.
#include "platform/win32/windows_api_win32.h"

#include <commctrl.h>

#include <utility>

#include "app/error_text.h"
#include "program_entry.h"
#include "ui/win32/main_window_win32.h"
#include "ui/win32/port_arrivals_win32.h"
#include "ui/win32/running_copy_win32.h"
#include "ui/win32/settings_dialog_win32.h"
#include "ui/win32/shortcut_keys_win32.h"
#include "ui/win32/show_mode_win32.h"
#include "ui/win32/tick_pump_win32.h"

namespace tolvek {

ShowMode Win32WindowLayer::startShowMode(ShowMode asked) const {
    return tolvek::startShowMode(asked);
}

void Win32WindowLayer::start(const std::string& /*programName*/,
                             const std::vector<std::string>& /*frameworkArgs*/) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

std::unique_ptr<TimerDriver> Win32WindowLayer::makeTicks(std::function<void()> onTick) {
    return std::make_unique<TickPump>(std::move(onTick));
}

std::unique_ptr<ArrivalWatch> Win32WindowLayer::makeWatch(std::function<void()> onSignalled) {
    return std::make_unique<PortArrivals>(std::move(onSignalled));
}

std::unique_ptr<ProgramWindow> Win32WindowLayer::makeWindow(TApplication& application,
                                                            WindowRequests requests) {
    auto window = std::make_unique<MainWindow>(
        application, boxes_, std::move(requests.end), std::move(requests.endSession),
        std::move(requests.scaleCommand), std::move(requests.settings));
    window_ = window.get();
    return window;
}

// The window carries the folder's mark for as long as it stands; later starts look for it.
std::unique_ptr<Hold> Win32WindowLayer::serveRunningCopy(std::uint64_t key,
                                                         std::function<bool()> /*running*/,
                                                         std::ostream& /*err*/) {
    if (window_ != nullptr) {
        markWindowForFolder(window_->handle(), key);
    }
    return nullptr;
}

bool Win32WindowLayer::raiseRunningCopy(const std::string& /*programName*/, std::uint64_t key) {
    return tolvek::raiseRunningCopy(key);
}

void Win32WindowLayer::runLoop(const std::function<bool()>& ended) {
    MSG message{};
    while (!ended() && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (translateShortcutKey(message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    // The end mark ended the loop: the quit request it posted is taken too, so that the
    // thread's queue is left as the program found it.
    ::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void Win32WindowLayer::quitLoop() {
    ::PostQuitMessage(0);
}

// A program started from Explorer has no console to say it on.
void Win32WindowLayer::showNotice(const std::string& text, NoticeKind kind) {
    ::MessageBoxA(nullptr, text.c_str(), kApplicationTitle,
                  MB_OK | (kind == NoticeKind::Error ? MB_ICONSTOP : MB_ICONINFORMATION));
}

void Win32WindowLayer::showStartupFailure(const std::string& text) {
    ::MessageBoxA(nullptr, text.c_str(), kApplicationErrorCaption,
                  MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

bool Win32WindowLayer::runSettingsDialog(SettingsSession& session) {
    return tolvek::runSettingsDialog(boxes_.mainWindow(), session);
}

std::unique_ptr<WindowLayer> makeWindowLayer() {
    return std::make_unique<Win32WindowLayer>();
}

}  // namespace tolvek
