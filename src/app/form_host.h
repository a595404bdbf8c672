#pragma once
// What the form needs from the window around it: its outer height, the message dialog and
// the request to close. The Qt window implements it; a headless host runs the same form
// without any window (tests, benchmarks).

#include <string>

namespace tolvek {

class FormHost {
  public:
    virtual ~FormHost() = default;
    // The window's current outer height in pixels, frame included.
    virtual int outerHeight() const = 0;
    // The modal message dialog; returns once it is dismissed. False when it could not open
    // (too many boxes open, or the program is ending).
    virtual bool showMessage(const std::string& text) = 0;
    // Requests the end of the program and returns at once.
    virtual void closeMainWindow() = 0;
};

}  // namespace tolvek
