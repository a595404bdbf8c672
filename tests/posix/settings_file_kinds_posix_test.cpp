// The settings file as a FIFO: never waited on, said once not to be readable, and the ticks go
// on with the configuration file's columns, as for the configuration file itself.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/form_ticks.h"

namespace tolvek {
namespace {

class SettingsFileKinds : public test::FormTicks {};

TEST_F(SettingsFileKinds, AFifoIsNeverWaitedOnAndSaidOnce) {
    ASSERT_EQ(::mkfifo(files.settingsPath.c_str(), 0600), 0);
    test::writeBytes(files.configPath, "mode:com1,4800,n,8,2\r\n");
    std::vector<std::string> notes;
    FormPublishing publishing;
    publishing.settingsNote = [&notes](const std::string& note) { notes.push_back(note); };
    form = std::make_unique<TTolvek1s>(host, serial, osFiles, files, FormViews{},
                                       std::move(publishing));
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(tickAt(tick), "");
    }
    EXPECT_EQ(form->ComPort1->Port(), "com1");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], files.settingsPath + " cannot be read: File access denied");
}

}  // namespace
}  // namespace tolvek
