#pragma once
// The settings dialog on Qt, over a SettingsSession, with settings_dialog_texts.h's texts: the
// session's notes on top; the port (the system's ports, listed again when the dialog shows
// and on "Refresh", or any name typed), its line settings and a trial of them ("Test port"),
// and the scale profile; the publishing options; a status line; what the scale sends, one
// sample line per delivery (the newest 200 kept), and "Send request". Typed text becomes the
// program's bytes through the Windows-1252 code page; a character the code page lacks is
// refused in the status line, naming its field. OK (Enter) saves through the session and
// closes only once it saved; Cancel, Esc and closing the window cancel. The port's bytes are
// watched while the dialog shows, and the watch ends on every way out.
//
// statusText()  what the status line says now
// samplePane()  the pane that shows what the scale sends

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_session.h"

namespace tolvek {

class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SettingsDialog(SettingsSession& session, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    void reject() override;
    void done(int result) override;

    QString statusText() const { return status_->text(); }
    const QPlainTextEdit& samplePane() const { return *sample_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makePortGroup(const SettingsChoice& current);
    QWidget* makePublishGroup(const SettingsChoice& current);
    QWidget* makeSampleGroup();
    void fillProfiles(const std::string& current);
    void refreshPorts();
    void choosePort(int index);
    void testPort();
    void sendRequest();
    void save();
    void showSample(std::string_view bytes);
    void showStatus(const std::string& message);
    void stopWatching();
    std::optional<SettingsChoice> choiceFromControls();

    SettingsSession& session_;
    bool watching_ = false;
    std::vector<std::string> profileNames_;  // what each profile entry stands for
    QComboBox* port_;
    QPushButton* refresh_;
    QComboBox* rate_;
    QComboBox* parity_;
    QComboBox* dataBits_;
    QComboBox* stopBits_;
    QPushButton* testPort_;
    QComboBox* profile_;
    QCheckBox* live_;
    QCheckBox* stableOnly_;
    QLineEdit* dashAfter_;
    QLineEdit* log_;
    QLineEdit* serve_;
    QLineEdit* allowOrigin_;
    QLabel* status_;
    QPlainTextEdit* sample_;
    QPushButton* sendRequest_;
};

}  // namespace tolvek
