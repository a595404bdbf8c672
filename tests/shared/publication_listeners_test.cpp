// The publishing stage's listeners on real files: each save and each command is told to every
// listener in the order given, a failed save to none, and a tick tells each the port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/form_ticks.h"
#include "weight/weight_saves.h"

namespace tolvek {
namespace {

// Records its calls, named, into a list it shares with the others.
class NamedRecorder final : public PublicationListener {
  public:
    NamedRecorder(std::string name, std::vector<std::string>& calls)
        : name_(std::move(name)), calls_(calls) {}
    void published(const PublishedWeight& publication) noexcept override {
        calls_.push_back(name_ + " published " + std::string(publication.saved));
    }
    void portChecked(std::string_view port, bool open) noexcept override {
        calls_.push_back(name_ + " port " + std::string(port) + (open ? " open" : " closed"));
    }
    void commandSent(char status) noexcept override {
        calls_.push_back(name_ + " command " + status);
    }

  private:
    std::string name_;
    std::vector<std::string>& calls_;
};

class PublicationListenersTest : public test::FormTicks {
  protected:
    std::vector<std::string> calls;
    NamedRecorder first{"first", calls};
    NamedRecorder second{"second", calls};
};

TEST_F(PublicationListenersTest, EverySaveAndCommandGoesToEachInOrderAFailedSaveToNone) {
    WeightSaves saves(osFiles, files.weightPath, false, {&first, &second});
    saves.save('E', "001250");
    saves.commandSent('T');
    EXPECT_EQ(calls, (std::vector<std::string>{"first published 001250", "second published 001250",
                                               "first command T", "second command T"}));
    calls.clear();
    std::filesystem::create_directory(files.weightPath + ".folder");
    WeightSaves refused(osFiles, files.weightPath + ".folder", false, {&first, &second});
    EXPECT_THROW(refused.save('E', "001260"), Failure);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PublicationListenersTest, ATickTellsEachThePortAndTheSaveInOrder) {
    test::writeBytes(files.configPath, "mode:com1,4800,n,8,2\r\n");
    FormPublishing publishing{
        PublishingOptions{},
        std::make_unique<ChangeLog>("log.csv", std::make_unique<test::LineRecorder>(logLines),
                                    errors, [] { return LocalTime{2026, 12, 16, 7, 0, 0, 0, 0}; })};
    publishing.listeners = {&first, &second};
    form = std::make_unique<TTolvek1s>(host, serial, osFiles, files, FormViews{},
                                       std::move(publishing));
    EXPECT_EQ(tickAt(0, "E001250\r\n"), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"first port com1 open", "second port com1 open",
                                               "first published 001250", "second published 001250",
                                               "first port com1 open", "second port com1 open"}));
    EXPECT_EQ(logLines.size(), 1u);  // the change log, listed before them, got its line
}

}  // namespace
}  // namespace tolvek
