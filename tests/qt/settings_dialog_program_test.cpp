// The settings dialog over the program's own session, form, files and port (a real
// pseudo-terminal), driven by keys: a port chosen and OK is the port the next tick uses, and a
// device the system refuses is shown in the dialog, with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/program_settings_session.h"
#include "app/tolvek1s_form.h"
#include "platform/os_text_files.h"
#include "platform/serial_backend.h"
#include "qt/settings_dialog_driver.h"
#include "support/headless_host.h"
#include "support/pty_pair.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace tolvek {
namespace {

using test::press;
using test::type;

class SettingsDialogProgram : public ::testing::Test {
  protected:
    SettingsDialogProgram() {
        pty.makeRaw();
        test::writeBytes(files.configPath, "mode:com1,4800,n,8,2\r\n");
        form = std::make_unique<TTolvek1s>(host, *serial, osFiles, files);
    }
    // Types `text` in place of what the field that `mnemonic` focuses holds.
    static void replaceField(Qt::Key mnemonic, const std::string& text) {
        press(mnemonic, Qt::AltModifier);
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromStdString(text));
    }

    QApplication& qt = test::qtApplication();
    QtWindowLayer layer;
    test::TempDir dir;
    test::PtyPair pty;
    const OsTextFiles osFiles;
    const FormFiles files = FormFiles::inFolder(dir.path().string());
    test::HeadlessHost host;
    std::unique_ptr<SerialBackend> serial = createSerialBackend({});
    std::unique_ptr<TTolvek1s> form;
    ProgramSettingsSession session{osFiles, files, kLinuxProgram,
                                   [] { return std::vector<SystemPort>{}; },
                                   [this] { return form.get(); }};
};

TEST_F(SettingsDialogProgram, APortChosenAndOkIsThePortOfTheNextTick) {
    const bool accepted = test::runDialog(layer, session, [this](SettingsDialog&) {
        replaceField(Qt::Key_P, pty.slavePath());
        replaceField(Qt::Key_A, "19200");
        press(Qt::Key_Return);
    });
    ASSERT_TRUE(accepted);
    EXPECT_EQ(pty.lineSpeed(), static_cast<speed_t>(B19200));

    pty.write("E001250\r\n");
    form->Timer1Timer();
    EXPECT_EQ(form->ComPort1->Port(), pty.slavePath());
    EXPECT_TRUE(form->ComPort1->Connected());
    EXPECT_EQ(test::readBytes(files.weightPath), "001250");
    EXPECT_NE(test::readBytes(files.settingsPath).find("device = " + pty.slavePath() + "\r\n"),
              std::string::npos);
}

TEST_F(SettingsDialogProgram, ARefusedDeviceIsShownInTheDialogAndNothingIsWritten) {
    std::string shown;
    const bool accepted = test::runDialog(layer, session, [&](SettingsDialog& dialog) {
        replaceField(Qt::Key_P, "/dev/ttyUSB-tolvek-absent");
        press(Qt::Key_Return);
        shown = dialog.statusText().toStdString();
        press(Qt::Key_Escape);
    });
    EXPECT_FALSE(accepted);
    EXPECT_NE(shown.find("(Error: 2)"), std::string::npos) << shown;
    EXPECT_FALSE(std::filesystem::exists(files.settingsPath));
    EXPECT_EQ(test::readBytes(files.configPath), "mode:com1,4800,n,8,2\r\n");
    EXPECT_FALSE(form->ComPort1->Connected());
}

}  // namespace
}  // namespace tolvek
