#include "ui/win32/program_win32.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/error_text.h"
#include "platform/serial_backend.h"
#include "platform/win32/console_events_win32.h"
#include "platform/win32/full_path_win32.h"

namespace tolvek {
namespace {

std::string moduleName() {
    char path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string full(path, length < sizeof path ? length : 0);
    const std::size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

Win32Program::Win32Program(const Options& options, std::ostream& overflow)
    : showMode_(options.showMode),
      serial_(createSerialBackend(options.ports)),
      application_(boxes_, overflow),
      ticks_([this] {
          if (form_ != nullptr) {
              application_.dispatchTick(*form_->Timer1);
          }
      }) {
    if (options.publishing.live) {
        arrivals_ = std::make_unique<PortArrivals>([this] {
            if (form_ != nullptr) {
                application_.dispatchEvent([this] { form_->ComPort1RxChar(); });
            }
        });
    }
    // --serve: the HTTP service, told by the form of each publication.
    service_ = weightServiceFor(options.serve);
    if (service_ != nullptr) {
        overflow << "tolvek1s: serving " << service_->pageAddress() << std::endl;
    }
    window_ = std::make_unique<MainWindow>(
        application_, boxes_, [this] { requestEnd(); }, [this] { endSession(); });
    form_ = std::make_unique<TTolvek1s>(
        *window_, *serial_, FormFiles::inFolder(fullPathName(options.dir), '\\'),
        FormViews{window_.get(), window_.get(), &ticks_, arrivals_.get()},
        FormPublishing{options.publishing, changeLogFor(options.publishing.logPath, overflow),
                       listenerOf(service_.get())});
    window_->setMemoModel(form_->Memo1.get());
    console_ = std::make_unique<ConsoleEvents>(window_->handle(), WM_CLOSE);
}

Win32Program::~Win32Program() {
    shutDown();
}

int Win32Program::run() {
    window_->showAtStart(showMode_);
    MSG message{};
    while (!application_.terminated() && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    // The end mark ended the loop: the quit request it posted is taken too, so that the
    // thread's queue is left as the program found it.
    ::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    shutDown();
    return 0;
}

void Win32Program::requestEnd() {
    if (application_.terminated()) {
        return;
    }
    application_.terminate();
    ::PostQuitMessage(0);
}

// The system may end the process as soon as the main window has answered WM_ENDSESSION.
// With no box open no cycle is on the stack and the form goes now; otherwise the boxes'
// loops still stand above a cycle, so the timer stops and the port closes, and the form
// goes once the loops have returned.
void Win32Program::endSession() {
    requestEnd();
    if (application_.openBoxes() == 0) {
        destroyForm();
    } else if (form_ != nullptr) {
        ticks_.stopTicks();
        form_->ComPort1->Close();
    }
}

// The window leaves the screen first, then the form's components go in their destruction
// order: Memo1, Label1, Timer1 (ticks stop), ComPort1 (the port closes).
void Win32Program::destroyForm() {
    if (window_ != nullptr) {
        window_->setMemoModel(nullptr);
        ::ShowWindow(window_->handle(), SW_HIDE);
    }
    form_.reset();
}

// The console handler is told last that the ending is done.
void Win32Program::shutDown() {
    destroyForm();
    window_.reset();
    console_.reset();
}

int reportStartupFailure(std::string_view kind, std::string_view message, std::ostream& err) {
    // The place: where start-up is reported from, as a code address.
    char place[32];
    std::snprintf(place, sizeof place, "%08" PRIXPTR,
                  reinterpret_cast<std::uintptr_t>(&reportStartupFailure));
    const std::string text = applicationErrorText(kind, moduleName(), place, message);
    err << kApplicationErrorCaption << ": " << text << std::endl;
    ::MessageBoxA(nullptr, text.c_str(), kApplicationErrorCaption,
                  MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 1;
}

}  // namespace tolvek
