// The Win32 settings dialog over the program's own session, form and files, driven by keys
// under Wine: a port chosen and OK is the port the next tick opens, a port the system refuses
// is shown in the dialog with nothing written, and Cancel writes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/program_settings_session.h"
#include "app/tolvek1s_form.h"
#include "platform/os_text_files.h"
#include "support/headless_host.h"
#include "support/scripted_serial.h"
#include "support/temp_dir.h"
#include "ui/win32/settings_dialog_layout_win32.h"
#include "ui/win32/win32_window_layer.h"
#include "win32/ui/settings_dialog_driver_win32.h"

namespace tolvek {
namespace {

using test::act;
using test::focusOn;
using test::press;
using test::pressAlt;
using test::textIs;
using test::type;

// Types `text` over the field of the mnemonic `letter` (control `id`).
std::vector<test::Step> replaceField(char letter, int id, const std::string& text) {
    // Focus moves only when the dialog loop handles the posted Alt+letter, so the second step
    // waits for it: the selection and the typing both go to whatever control has the focus at that
    // moment.
    return {act([letter](HWND) { pressAlt(letter); }), focusOn(id), act([text](HWND) {
                ::SendMessageA(::GetFocus(), EM_SETSEL, 0, -1);
                // The characters are posted while the selection was sent, so the whole old text is
                // already selected when the first one arrives and replaces it.
                type(text);
            }),
            textIs(id, text)};
}

// Flattens the groups in order, since runDialog takes one list and does at most one step per timer
// turn.
std::vector<test::Step> joined(std::vector<std::vector<test::Step>> parts) {
    std::vector<test::Step> steps;
    for (auto& part : parts) {
        steps.insert(steps.end(), part.begin(), part.end());
    }
    return steps;
}

// Member order matters: `files` is built from `dir`, and the form is destroyed before the host,
// serial port and files it was made with.
class SettingsDialogProgramWin32 : public ::testing::Test {
  protected:
    SettingsDialogProgramWin32() {
        layer.start("tolvek1s", {});
        // Written before the form is made, so the file is there whenever the form first reads it.
        test::writeBytes(files.configPath, "mode:COM1,4800,n,8,1\r\n");
        form = std::make_unique<TTolvek1s>(host, serial, osFiles, files);
    }

    Win32WindowLayer layer;
    test::TempDir dir;
    const OsTextFiles osFiles;
    const FormFiles files = FormFiles::inFolder(dir.path().string(), '\\');
    test::HeadlessHost host;
    test::ScriptedSerial serial;
    std::unique_ptr<TTolvek1s> form;
    // The session is built while `form` is still null, so it gets a callback that looks the form
    // up when asked. The port list is fixed at COM12, whatever ports the machine has.
    ProgramSettingsSession session{osFiles, files, kWindowsProgram,
                                   [] {
                                       return std::vector<SystemPort>{{"COM12", "USB"}};
                                   },
                                   [this] { return form.get(); }};
};

TEST_F(SettingsDialogProgramWin32, APortChosenAndOkIsThePortOfTheNextTick) {
    form->Timer1Timer();
    ASSERT_EQ(form->ComPort1->Port(), "COM1");
    // Nine steps: four for each field, then Enter, which is pressed only once both fields read
    // back as typed.
    const bool saved = test::runDialog(layer, session,
                                       joined({replaceField('p', kPortId, "COM12"),
                                               replaceField('a', kRateId, "19200"),
                                               {act([](HWND) { press(VK_RETURN); })}}));
    ASSERT_TRUE(saved);
    // Queued before the tick, which is expected to switch ports and write the weight without the
    // leading E and the line end.
    serial.arrive("E001250\r\n");
    form->Timer1Timer();
    EXPECT_EQ(form->ComPort1->Port(), "COM12");
    EXPECT_EQ(form->ComPort1->BaudRate(), br19200);
    EXPECT_EQ(test::readBytes(files.weightPath), "001250");
    EXPECT_NE(test::readBytes(files.settingsPath).find("device = COM12\r\nrate = 19200\r\n"),
              std::string::npos);
    EXPECT_EQ(test::readBytes(files.configPath), "mode:COM1,4800,n,8,1\r\n");
}

TEST_F(SettingsDialogProgramWin32, ARefusedPortIsShownAndEscWritesNothing) {
    serial.setAbsent(true);
    std::string shown;
    const bool saved = test::runDialog(layer, session,
                                       joined({replaceField('p', kPortId, "COM12"),
                                               {act([](HWND) { press(VK_RETURN); })},
                                               {[&shown](HWND dialog) {
                                                   // An empty status returns false, so the step is
                                                   // tried again next turn and Esc waits for the
                                                   // message. The text is kept in `shown` because the
                                                   // dialog is gone by the time it is checked.
                                                   shown = test::controlText(dialog, kStatusId);
                                                   return !shown.empty();
                                               }},
                                               {act([](HWND) { press(VK_ESCAPE); })}}));
    EXPECT_FALSE(saved);
    EXPECT_EQ(shown, "Unable to open com port (Error: 2)");
    // The fixture writes only the configuration file, so a settings file here could come only from
    // the refused OK or the Esc.
    EXPECT_FALSE(std::filesystem::exists(files.settingsPath));
    EXPECT_EQ(test::readBytes(files.configPath), "mode:COM1,4800,n,8,1\r\n");
}

}  // namespace
}  // namespace tolvek
