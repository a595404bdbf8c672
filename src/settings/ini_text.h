#pragma once
// The settings file's text: lines read as the bytes stream in, and the text written back.
//
// Reading: LF or CR LF ends a line. Blank lines and lines whose first non-blank byte is ';' or
// '#' are comments. "[name]" opens a section. "key = value" sets a key of the open section;
// blanks around the key and the value are dropped, and a value between double quotes keeps
// the blanks inside them. Section and key names are kept as written; callers compare them
// ignoring ASCII letter case. A line longer than kLongestIniLine is not read. Memory stays
// bounded whatever the file holds: only the line being read is kept.
//
// Writing: a comment line on top, then each section with its keys, CR LF line ends, a value
// quoted when blanks at its ends or a leading quote would otherwise be lost.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

inline constexpr std::size_t kLongestIniLine = 4096;

// One line of the file that says something: a setting, or a line that could not be read.
struct IniLine {
    int number = 0;        // from 1
    std::string section;   // the open section, "" before any
    std::string key;       // "" on a malformed line
    std::string value;
    std::string problem;   // "" for a setting; otherwise why the line was not read
};

class IniScanner {
  public:
    explicit IniScanner(std::function<void(const IniLine&)> onLine) : onLine_(std::move(onLine)) {}
    // Takes the next bytes, which may end or begin anywhere in a line.
    void feed(std::string_view bytes);
    // The file has ended: its last line, if it has no line end, is read now.
    void finish();
    // Whether any byte other than blanks and line ends came.
    bool sawText() const { return sawText_; }

  private:
    void endLine();

    std::function<void(const IniLine&)> onLine_;
    std::string line_;
    bool tooLong_ = false;
    int number_ = 0;
    std::string section_;
    bool sawText_ = false;
};

struct IniSetting {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniSetting> settings;
};

// The file's text: `comment` (without its "; ") on top, then the sections that hold a setting.
std::string iniText(std::string_view comment, const std::vector<IniSection>& sections);

}  // namespace tolvek
