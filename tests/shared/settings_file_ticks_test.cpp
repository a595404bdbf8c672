// The settings file on real files, tick after tick: its port settings over the configuration
// file's columns, re-read when it changes, caught mid-rewrite, malformed or unreadable; and the
// settings dialog's session writing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/program_settings_session.h"
#include "support/form_ticks.h"

namespace tolvek {
namespace {

// Each test starts with a form whose configuration file names com1 at 4800 and with no settings
// file. What the form says about the settings file is collected in notes, so a test can check both
// the text and how often it was said.
class SettingsFileTicks : public test::FormTicks {
  protected:
    void SetUp() override {
        test::writeBytes(files.configPath, "mode:com1,4800,n,8,2\r\n");
        FormPublishing publishing;
        publishing.settingsNote = [this](const std::string& note) { notes.push_back(note); };
        form = std::make_unique<TTolvek1s>(host, serial, osFiles, files, FormViews{},
                                           std::move(publishing));
    }
    void writeSettings(const std::string& text) { test::writeBytes(files.settingsPath, text); }
    // Port name and bit rate the port has after a tick.
    std::string portAfterTick() {
        // The tick is what reads the settings file again, so a change shows in the port only after
        // it. A failed tick is reported here, and the port is still described.
        const std::string failure = tickAt(0);
        EXPECT_EQ(failure, "");
        const TComPort& port = *form->ComPort1;
        return port.Port() + " " +
               std::to_string(baudRateValue(port.BaudRate(), port.CustomBaudRate()));
    }
    // The dialog's session works on the same files as the form and asks for the form through a
    // function at the time of use. Its list of system ports is fixed, so the machine running the
    // test has no influence.
    ProgramSettingsSession session() {
        return ProgramSettingsSession(
            osFiles, files, kLinuxProgram,
            [] { return std::vector<SystemPort>{{"COM12", "USB Serial Port"}}; },
            [this] { return form.get(); });
    }

    std::vector<std::string> notes;
};

TEST_F(SettingsFileTicks, PortSettingsComeFromTheFileOverTheColumnsAndGoBackWithoutIt) {
    EXPECT_EQ(portAfterTick(), "com1 4800");
    writeSettings("[port]\r\ndevice = COM12\r\nrate = 19200\r\n");
    EXPECT_EQ(portAfterTick(), "COM12 19200");
    EXPECT_EQ(form->ComPort1->BaudRate(), br19200);
    EXPECT_EQ(form->ComPort1->StopBits(), sbTwoStopBits);  // still the column's
    // This text names no device, so the device falls back to the column's com1 rather than staying
    // COM12. 250000 has no constant of its own and is held as brCustom with the number beside it.
    writeSettings("[port]\r\nrate = 250000\r\nstop-bits = 1\r\n");
    EXPECT_EQ(portAfterTick(), "com1 250000");
    EXPECT_EQ(form->ComPort1->BaudRate(), brCustom);
    EXPECT_EQ(form->ComPort1->StopBits(), sbOneStopBit);
    // A removed file gives way to the columns on the very next tick, unlike an emptied one, which
    // is given one tick of grace.
    std::filesystem::remove(files.settingsPath);
    EXPECT_EQ(portAfterTick(), "com1 4800");
    EXPECT_TRUE(notes.empty());
}

TEST_F(SettingsFileTicks, ADeviceInTheFileNeedsNoPortInTheColumns) {
    // The configuration file now has no mode line, so the device can come only from the settings
    // file, and the rate is the default 9600. No message about a missing port may appear.
    test::writeBytes(files.configPath, "\r\n");
    writeSettings("[port]\r\ndevice = /dev/ttyUSB0\r\n");
    EXPECT_EQ(portAfterTick(), "/dev/ttyUSB0 9600");
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(form->ComPort1->Connected());
}

TEST_F(SettingsFileTicks, AFileCaughtEmptiedKeepsItsSettingsForOneTick) {
    writeSettings("[port]\r\ndevice = COM12\r\n");
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    writeSettings("");  // truncated by a rewrite in place
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    writeSettings("[port]\r\ndevice = COM7\r\n");
    EXPECT_EQ(portAfterTick(), "COM7 4800");
    // The reading of COM7 in between ended the first wait, so this second emptying gets its own
    // tick of grace. Only the tick after that, finding the file still empty, goes back to com1.
    writeSettings("");
    EXPECT_EQ(portAfterTick(), "COM7 4800");
    EXPECT_EQ(portAfterTick(), "com1 4800");  // still empty: that is the answer
}

TEST_F(SettingsFileTicks, ALargeFileIsReadWithItsLastLinesApplied) {
    std::string text = "[port]\r\ndevice = COM3\r\n";
    // The rate stands after some ten million bytes of comment lines. A reading that stopped early
    // would still find COM3 but leave the rate at the column's 4800.
    while (text.size() < 10'000'000) {
        text += "; " + std::string(100, 'x') + "\r\n";
    }
    writeSettings(text + "rate = 38400\r\n");
    EXPECT_EQ(portAfterTick(), "COM3 38400");
}

// A malformed line costs only its own setting: COM12 is applied, while the rate comes from the
// column.
TEST_F(SettingsFileTicks, AMalformedLineIsNamedOnceForAsLongAsItLasts) {
    writeSettings("[port]\r\ndevice = COM12\r\nrate = fast\r\n");
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    writeSettings("[port]\r\ndevice = COM12\r\n\r\nrate = fast\r\n");  // changed, same fault
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], files.settingsPath +
                            " line 3, rate: needs bits per second as a whole number, e.g. 19200");
    // A reading without the fault has to come between, or the next one would count as the same
    // fault continuing.
    writeSettings("[port]\r\ndevice = COM12\r\n");
    portAfterTick();
    writeSettings("[port]\r\nrate = fast\r\n");
    portAfterTick();
    EXPECT_EQ(notes.size(), 2u);  // back again: said again
}

TEST_F(SettingsFileTicks, AFileThatCannotBeReadKeepsTheLastReadingAndSaysSoOnce) {
    writeSettings("[port]\r\ndevice = COM12\r\n");
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    std::filesystem::remove(files.settingsPath);
    // A folder under the file's name exists but cannot be read as a file. That differs from a
    // missing file, which would send the port back to com1; here COM12 stays.
    std::filesystem::create_directory(files.settingsPath);
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    EXPECT_EQ(portAfterTick(), "COM12 4800");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("cannot be read"), std::string::npos) << notes[0];
}

TEST_F(SettingsFileTicks, OptionsChangedWhileRunningAreSaidToWaitForTheNextStart) {
    writeSettings("[publish]\r\nlive = no\r\n");
    portAfterTick();
    // This reader is separate from the form's. Its first refresh reads live = no, and
    // holdOptionsAsStarted makes that the state later readings are compared with, so it has to
    // come after the refresh and before the file changes.
    SettingsFileReader started(osFiles, files.settingsPath);
    started.refresh();
    started.holdOptionsAsStarted();
    writeSettings("[publish]\r\nlive = yes\r\ndash-after = 5\r\n");
    started.refresh();
    EXPECT_EQ(started.takeNews(),
              (std::vector<std::string>{files.settingsPath + ": live changes when Tolvek1s starts again",
                                        files.settingsPath +
                                            ": dash-after changes when Tolvek1s starts again"}));
    // Only a blank line is added, so the file differs but the options do not. takeNews hands out
    // each note once, while notes still lists the two that stand.
    writeSettings("[publish]\r\nlive = yes\r\ndash-after = 5\r\n\r\n");
    started.refresh();
    EXPECT_TRUE(started.takeNews().empty());
    EXPECT_EQ(started.notes().size(), 2u);
}

TEST_F(SettingsFileTicks, SavingWritesBothFilesWhenThePortFitsTheColumns) {
    // The scale profile's parts and the broker are not in the dialog: they are kept.
    writeSettings(
        "[scale]\r\nprofile = ask-W\r\npattern = (?<weight>\\d+)\r\n[publish]\r\n"
        "mqtt = mqtt://broker/shop\r\nmqtt-commands = yes\r\n");
    portAfterTick();
    ProgramSettingsSession dialog = session();
    // The settings file has no port section, so these port values come from the columns, with n
    // shown as None.
    SettingsChoice choice = dialog.current();
    EXPECT_EQ(choice.device, "com1");
    EXPECT_EQ(choice.rate, "4800");
    EXPECT_EQ(choice.parity, "None");
    EXPECT_EQ(choice.stopBits, "2");
    EXPECT_EQ(choice.profile, "ask-W");
    choice.device = "COM3";
    choice.rate = "9600";
    choice.profile = "ask-SI";
    choice.live = true;
    EXPECT_EQ(dialog.save(choice), "");
    EXPECT_EQ(test::readBytes(files.configPath), "mode:COM3,9600,n,8,2\r\n");
    // The file is written whole, in a fixed order and with the comment on top. Settings left
    // empty, such as dash-after and log, get no line, and the pattern stays although the profile
    // changed.
    EXPECT_EQ(test::readBytes(files.settingsPath),
              "; " + std::string(kSettingsComment) +
                  "\r\n\r\n[port]\r\ndevice = COM3\r\nrate = 9600\r\nparity = None\r\n"
                  "data-bits = 8\r\nstop-bits = 2\r\n\r\n[scale]\r\nprofile = ask-SI\r\n"
                  "pattern = (?<weight>\\d+)\r\n\r\n[publish]\r\nlive = yes\r\n"
                  "stable-only = no\r\nmqtt = mqtt://broker/shop\r\nmqtt-commands = yes\r\n");
    EXPECT_EQ(portAfterTick(), "COM3 9600");
    // What was saved must read back as the same choice.
    EXPECT_EQ(dialog.current(), choice);
}

TEST_F(SettingsFileTicks, SavingAPortBeyondTheColumnsLeavesTheConfigurationFile) {
    portAfterTick();
    ProgramSettingsSession dialog = session();
    SettingsChoice choice = dialog.current();
    choice.device = "COM12";
    choice.rate = "115200";
    EXPECT_EQ(dialog.save(choice), "");
    EXPECT_EQ(test::readBytes(files.configPath), "mode:com1,4800,n,8,2\r\n");
    // The columns still say com1 at 4800, and the port follows the settings file because it takes
    // precedence.
    EXPECT_EQ(portAfterTick(), "COM12 115200");
}

TEST_F(SettingsFileTicks, ARefusedChoiceWritesNothingAndSaysWhy) {
    portAfterTick();
    ProgramSettingsSession dialog = session();
    SettingsChoice choice = dialog.current();
    // Each row spoils one field of a copy of the valid choice, through a pointer to the member, so
    // the answer can only concern that field.
    const struct {
        const char* field;
        std::string SettingsChoice::*member;
        const char* value;
        const char* answer;
    } rows[] = {
        {"rate", &SettingsChoice::rate, "fast",
         "rate: needs bits per second as a whole number, e.g. 19200"},
        {"device", &SettingsChoice::device, "", "device: needs a port name or device of 1 to 255 "
                                                "characters, e.g. COM12 or /dev/ttyUSB0"},
        {"dash-after", &SettingsChoice::dashAfter, "0",
         "dash-after: --dash-after needs a whole number of seconds from 1 to 86400: "
         "--dash-after SECONDS"},
        {"log", &SettingsChoice::log, "a\nb", "log: cannot hold control characters"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        SettingsChoice wrong = choice;
        wrong.*row.member = row.value;
        EXPECT_EQ(dialog.save(wrong), row.answer);
    }
    // Here the values are well formed but the port cannot be opened, and that alone is enough for
    // save to refuse.
    serial.setAbsent(true);
    SettingsChoice absent = choice;
    absent.device = "COM9";
    EXPECT_NE(dialog.save(absent), "");
    // Checked after all the refusals together: one that had written anything would have left a
    // settings file or changed the columns.
    EXPECT_FALSE(std::filesystem::exists(files.settingsPath));
    EXPECT_EQ(test::readBytes(files.configPath), "mode:com1,4800,n,8,2\r\n");
}

TEST_F(SettingsFileTicks, ATriedPortHoldsOverTheTicksUntilCancelledAndItsBytesAreWatched) {
    portAfterTick();
    ProgramSettingsSession dialog = session();
    std::string watched;
    dialog.watchBytes([&watched](std::string_view bytes) { watched += bytes; });
    SettingsChoice choice = dialog.current();
    choice.device = "COM12";
    choice.rate = "19200";
    EXPECT_EQ(dialog.tryPort(choice), "");
    // Neither file names COM12, so without the hold this tick would put the port back to com1 at
    // 4800.
    EXPECT_EQ(portAfterTick(), "COM12 19200");
    tickAt(1, "P+001.20\r\n");
    EXPECT_EQ(watched, "P+001.20\r\n");
    dialog.cancel();
    // The watcher writes into a local string of this test, so it is taken off before more bytes
    // arrive; the next tick's bytes must not be added.
    dialog.watchBytes({});
    tickAt(2, "P+001.30\r\n");
    EXPECT_EQ(watched, "P+001.20\r\n");
    EXPECT_EQ(portAfterTick(), "com1 4800");
    EXPECT_FALSE(std::filesystem::exists(files.settingsPath));
}

}  // namespace
}  // namespace tolvek
