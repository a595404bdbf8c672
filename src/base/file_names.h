#pragma once
// What both systems' text files build the same way: the message of a refused creation, and
// the name of the temporary file a save writes beside its target (and how to recognise one
// that an ended run left behind).

#include <string>
#include <string_view>

namespace tolvek {

// `text` without trailing blanks, control characters and full stops.
std::string trimmedSystemText(std::string text);

// Cannot create file "<fullPath>". <systemText, trimmed>
std::string cannotCreateMessage(std::string_view fullPath, std::string systemText);

// Names for a temporary file beside a target, FOLDER.NAME.XXXXXXXX (`folder` with its
// separator, eight random letters and digits), built in storage the caller reuses.
class TemporaryNameBeside {
  public:
    TemporaryNameBeside(std::string_view folder, std::string_view fileName, std::string& name);
    // A new random name.
    const std::string& next();

  private:
    std::string& name_;
    std::size_t prefixLength_;
};

// True when `name`, a name within a folder, is one TemporaryNameBeside gives `fileName`:
// '.', `fileName`, '.' and exactly eight of its letters and digits.
bool isTemporaryNameOf(std::string_view name, std::string_view fileName);

}  // namespace tolvek
