#include "ui/qt/program.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "app/error_text.h"
#include "platform/posix/termination_signals_posix.h"
#include "platform/serial_backend.h"
#include "ui/qt/shown_text.h"

namespace tolvek {
namespace {

std::string absoluteFolder(const std::string& dir) {
    return std::filesystem::absolute(dir).lexically_normal().string();
}

}  // namespace

QtProgram::QtProgram(const Options& options, std::ostream& overflow)
    : showMode_(options.showMode),
      serial_(createSerialBackend(options.ports)),
      application_(boxes_, overflow),
      ticks_([this] {
          if (form_ != nullptr) {
              application_.dispatchTick(*form_->Timer1);
          }
      }) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (options.publishing.live) {
        arrivals_ = std::make_unique<PortNotifier>([this] {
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
    window_ = std::make_unique<MainWindow>(application_, [this] { requestEnd(); });
    form_ = std::make_unique<TTolvek1s>(
        *window_, *serial_, FormFiles::inFolder(absoluteFolder(options.dir)),
        FormViews{window_.get(), window_.get(), &ticks_, arrivals_.get()},
        FormPublishing{options.publishing, changeLogFor(options.publishing.logPath, overflow),
                       listenerOf(service_.get())});
    window_->setMemoModel(form_->Memo1.get());

    signals_ = std::make_unique<TerminationSignals>();
    signalNotifier_ = std::make_unique<QSocketNotifier>(signals_->readFd(), QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
        signals_->drain();
        requestEnd();
    });
}

QtProgram::~QtProgram() {
    shutDown();
}

int QtProgram::run() {
    window_->showAtStart(showMode_);
    if (!application_.terminated()) {
        QCoreApplication::exec();
    }
    shutDown();
    return 0;
}

void QtProgram::requestEnd() {
    if (application_.terminated()) {
        return;
    }
    application_.terminate();
    QCoreApplication::exit(0);
}

// The window goes first, then the form's components in their destruction order: Memo1,
// Label1, Timer1 (ticks stop), ComPort1 (the port closes, unread bytes discarded). The
// signal pipe goes last; its handlers stay installed, so that an ending signal that comes
// meanwhile or later, until the process has exited, is absorbed and the exit code stays 0.
void QtProgram::shutDown() {
    signalNotifier_.reset();
    if (window_ != nullptr) {
        window_->setMemoModel(nullptr);
        window_->hide();
    }
    form_.reset();
    window_.reset();
    signals_.reset();
}

int reportStartupFailure(std::string_view kind, std::string_view message, std::ostream& err) {
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The place: where start-up is reported from, as a code address.
    char place[32];
    std::snprintf(place, sizeof place, "%08" PRIXPTR,
                  reinterpret_cast<std::uintptr_t>(&reportStartupFailure));
    const std::string text = applicationErrorText(kind, module.toStdString(), place, message);
    err << kApplicationErrorCaption << ": " << text << std::endl;
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationErrorCaption),
                    shownText(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Window titles carry the display name unless they equal it: this box is titled alone.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationErrorCaption));
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QGuiApplication::platformName() != QLatin1String("minimal")) {
        box.exec();
    }
    return 1;
}

}  // namespace tolvek
