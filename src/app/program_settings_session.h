#pragma once
// The settings dialog's session over the program's files and, while the program runs for the
// folder in this process, its form: the dialog's values come from the settings file over the
// port configuration file over the defaults, a tried port is the form's own port (no second
// open of the device), and OK writes the settings file, and the port configuration file when
// the port fits its columns, each atomically. With no form (another copy holds the folder and
// its port) it edits the files alone and that copy takes them at its next tick.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/settings_session.h"
#include "app/tolvek1s_form.h"
#include "base/text_files.h"

namespace tolvek {

class ProgramSettingsSession final : public SettingsSession {
  public:
    using FormGetter = std::function<TTolvek1s*()>;  // null when there is no form (any more)
    using PortLister = std::function<std::vector<SystemPort>()>;

    ProgramSettingsSession(const TextFiles& files, FormFiles paths, ProgramDefaults defaults,
                           PortLister ports, FormGetter form);

    SettingsChoice current() const override;
    std::string notes() const override;
    std::vector<SystemPort> systemPorts() const override { return ports_(); }
    std::vector<std::string> profiles() const override;
    std::string tryPort(const SettingsChoice& choice) override;
    std::string save(const SettingsChoice& choice) override;
    void cancel() override;
    bool offersRequest() const override;
    std::string sendRequest() override;
    void watchBytes(std::function<void(std::string_view)> onBytes) override;
    bool sharesPort() const override { return form_() != nullptr; }

  private:
    const TextFiles& files_;
    FormFiles paths_;
    ProgramDefaults defaults_;
    PortLister ports_;
    FormGetter form_;
};

// The port configuration file's line for `choice`'s port, or "" when it does not fit the
// columns (a four-character port name, a four-digit named rate, one-character stop bits).
std::string configLineFor(const SettingsChoice& choice);

}  // namespace tolvek
