#pragma once
// What the settings dialog edits and what it asks of the program. Both window layers show the
// same dialog over this interface; the program (or, when another copy of the program runs for
// the folder, a session over the files alone) implements it.
//
// SettingsChoice: every value the dialog shows, as the user typed or chose it, in the
//   program's 8-bit bytes (Windows-1252): the dialog never interprets them, the session checks
//   them on tryPort and save.
// SettingsSession:
//   current       the values the dialog opens with (the settings file over the port
//                 configuration file over the defaults)
//   notes         what the program has to say about the settings now: malformed lines of the
//                 settings file, settings that take effect at the next start; one per line,
//                 empty for none
//   systemPorts   the serial ports the system has now (listed again on each call)
//   profiles      the scale profiles' names, the first one the default
//   tryPort       applies the choice's port, rate, parity, data bits and stop bits to the
//                 program's own port now, for as long as the dialog is open; "" when the port
//                 took them, otherwise the reason (the system's message); ticks keep running
//                 on the trial until save or cancel
//   save          checks every value, tries the port, and writes the settings file (and the
//                 port configuration file when the port fits its columns) atomically; "" when
//                 saved, otherwise what is wrong and nothing is written. The dialog closes on
//                 "" only.
//   cancel        writes nothing and ends any trial: the next tick takes the files again
//   offersRequest whether the running scale profile has a request ("Send request")
//   sendRequest   writes the request to the port; "" or the reason it could not
//   watchBytes    from now on, every byte the program's port delivers goes to `onBytes` (on
//                 the window thread) as well as where it always goes; an empty function stops it
//   sharesPort    false when another copy of the program holds the port: tryPort then only
//                 checks, and no bytes come

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// A port the system reports: what opens it and what the user recognises it by.
struct SystemPort {
    std::string device;       // "/dev/ttyUSB0", "/dev/serial/by-id/usb-...", "COM12"
    std::string description;  // "FTDI FT232R USB UART", the by-id name; may be empty
    bool operator==(const SystemPort&) const = default;
};

struct SettingsChoice {
    std::string device;    // port name or device: "COM3", "/dev/ttyUSB0", "tcp://10.0.0.5:4001"
    std::string rate;      // bits per second: "9600", "19200", any number
    std::string parity;    // "None", "Odd", "Even", "Mark", "Space"
    std::string dataBits;  // "5" to "8"
    std::string stopBits;  // "1", "1.5", "2"
    std::string profile;   // a scale profile's name; "" for the default frames
    bool live = false;
    bool stableOnly = false;
    std::string dashAfter;    // seconds; "" for never
    std::string log;          // file; "" for none
    std::string serve;        // [HOST:]PORT; "" for none
    std::string allowOrigin;  // origins separated by spaces; "" for none
    bool operator==(const SettingsChoice&) const = default;
};

class SettingsSession {
  public:
    virtual ~SettingsSession() = default;
    virtual SettingsChoice current() const = 0;
    virtual std::string notes() const = 0;
    virtual std::vector<SystemPort> systemPorts() const = 0;
    virtual std::vector<std::string> profiles() const = 0;
    virtual std::string tryPort(const SettingsChoice& choice) = 0;
    virtual std::string save(const SettingsChoice& choice) = 0;
    virtual void cancel() = 0;
    virtual bool offersRequest() const = 0;
    virtual std::string sendRequest() = 0;
    virtual void watchBytes(std::function<void(std::string_view bytes)> onBytes) = 0;
    virtual bool sharesPort() const = 0;
};

}  // namespace tolvek
