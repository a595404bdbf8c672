/*
 * Splits a settings file's bytes into lines, hands the settings and the unreadable lines to a
 * callback, and builds such text for writing. feed() gathers a line in line_, endLine() judges it
 * under the section last opened, and finish() must follow the last feed() so that a final line
 * without a line end is read. Quoting on writing undoes what unquoting on reading would take away.
 */
#include "settings/ini_text.h"

#include <utility>

namespace tolvek {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Takes off one outer pair only: ""x"" becomes "x". The size check keeps a lone quote from
// counting as both ends.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string quotedWhereNeeded(std::string_view value) {
    // A leading quote needs a pair around it because unquoted() could strip it: "x" is written as
    // ""x"" and reads back unchanged. A value such as 5" stays bare.
    const bool needs =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || value.front() == '"');
    if (!needs) {
        return std::string(value);
    }
    std::string quoted(1, '"');
    quoted.append(value).push_back('"');
    return quoted;
}

}  // namespace

void IniScanner::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            endLine();
        } else if (line_.size() < kLongestIniLine) {
            line_.push_back(c);
        } else {
            // The 4096th byte is still kept; the 4097th only sets the flag, so memory stops
            // growing. The CR of a CR LF counts towards the limit.
            tooLong_ = true;
        }
    }
}

void IniScanner::finish() {
    if (!line_.empty() || tooLong_) {
        endLine();
    }
}

void IniScanner::endLine() {
    // Blank and comment lines count too, so the number matches the line in the file.
    ++number_;
    std::string_view text(line_);
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    text = trimmed(text);
    IniLine line{number_, section_, {}, {}, {}};
    if (tooLong_) {
        sawText_ = true;
        line.problem = "line longer than " + std::to_string(kLongestIniLine) + " characters";
        onLine_(line);
    } else if (!text.empty()) {
        sawText_ = true;
        if (text.front() == ';' || text.front() == '#') {
            // a comment
        } else if (text.front() == '[') {
            // A closing ] after the opening [ means at least two bytes, so size() - 2 cannot wrap.
            // "[ port ]" opens "port".
            if (text.back() == ']' && !trimmed(text.substr(1, text.size() - 2)).empty()) {
                section_ = std::string(trimmed(text.substr(1, text.size() - 2)));
            } else {
                line.problem = "a section needs a name between [ and ]";
                onLine_(line);
            }
        } else if (const std::size_t eq = text.find('='); eq == std::string_view::npos) {
            line.key = std::string(text);
            line.problem = "expected key = value";
            onLine_(line);
        } else if (trimmed(text.substr(0, eq)).empty()) {
            line.problem = "a setting needs a key before =";
            onLine_(line);
        } else {
            line.key = std::string(trimmed(text.substr(0, eq)));
            // The split is at the first =, so "pattern = a=b" gives "a=b". Trimming must come
            // before unquoting, or blanks outside the quotes would hide them.
            line.value = std::string(unquoted(trimmed(text.substr(eq + 1))));
            onLine_(line);
        }
    }
    line_.clear();
    tooLong_ = false;
}

std::string iniText(std::string_view comment, const std::vector<IniSection>& sections) {
    std::string text("; ");
    text.append(comment).append("\r\n");
    for (const IniSection& section : sections) {
        if (section.settings.empty()) {
            continue;
        }
        text.append("\r\n[").append(section.name).append("]\r\n");
        for (const IniSetting& setting : section.settings) {
            text.append(setting.key).append(" = ").append(quotedWhereNeeded(setting.value));
            text.append("\r\n");
        }
    }
    return text;
}

}  // namespace tolvek
