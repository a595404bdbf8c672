#pragma once
// The status page (GET /): one self-contained HTML file, status_page.html, built into the
// program. It shows the weight in large digits, the status in words, the port and the age
// of the publication, updated from /events, and fits a phone's screen.

#include <string_view>

namespace tolvek {

std::string_view statusPageHtml();

}  // namespace tolvek
