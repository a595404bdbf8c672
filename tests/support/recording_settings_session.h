#pragma once
// A settings session for the dialogs' own tests: it answers from its fields and records what
// the dialog asks of it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_session.h"

namespace tolvek::test {

class RecordingSession : public SettingsSession {
  public:
    SettingsChoice opensWith;
    std::string notesText;
    std::vector<SystemPort> ports;
    std::vector<std::string> profileNames;
    std::vector<std::string> saveAnswers;  // one per save, then ""
    std::string tryAnswer;
    std::string requestAnswer;
    bool requestOffered = false;
    bool shared = true;

    mutable int portListings = 0;
    std::vector<SettingsChoice> tried;
    std::vector<SettingsChoice> saved;
    int cancels = 0;
    int requests = 0;
    std::vector<bool> watches;  // each call: true when it gave a function, false when it stopped
    std::function<void(std::string_view)> onBytes;

    SettingsChoice current() const override { return opensWith; }
    std::string notes() const override { return notesText; }
    std::vector<SystemPort> systemPorts() const override {
        ++portListings;
        return ports;
    }
    std::vector<std::string> profiles() const override { return profileNames; }
    std::string tryPort(const SettingsChoice& choice) override {
        tried.push_back(choice);
        return tryAnswer;
    }
    std::string save(const SettingsChoice& choice) override {
        saved.push_back(choice);
        return saved.size() <= saveAnswers.size() ? saveAnswers[saved.size() - 1] : "";
    }
    void cancel() override { ++cancels; }
    bool offersRequest() const override { return requestOffered; }
    std::string sendRequest() override {
        ++requests;
        return requestAnswer;
    }
    void watchBytes(std::function<void(std::string_view)> bytes) override {
        watches.push_back(static_cast<bool>(bytes));
        onBytes = std::move(bytes);
    }
    bool sharesPort() const override { return shared; }
};

}  // namespace tolvek::test
