#include "ui/win32/dialog_template_win32.h"

#include "app/code_page_1252.h"

namespace tolvek {
namespace {

// Where the control count stands: after the style and the extended style.
constexpr std::size_t kControlCountWord = 4;

}  // namespace

DialogTemplate::DialogTemplate(DWORD style, DWORD exStyle, DialogBounds bounds,
                               std::string_view caption, WORD fontPoints,
                               std::string_view fontName) {
    putDword(style | DS_SETFONT);
    putDword(exStyle);
    words_.push_back(0);  // the control count, kept up to date by add()
    for (const short value : {bounds.x, bounds.y, bounds.width, bounds.height}) {
        words_.push_back(static_cast<WORD>(value));
    }
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the system's dialog class
    putText(caption);
    words_.push_back(fontPoints);
    putText(fontName);
}

void DialogTemplate::add(const DialogControl& control) {
    if (words_.size() % 2 != 0) {
        words_.push_back(0);
    }
    putDword(control.style | WS_CHILD | WS_VISIBLE);
    putDword(control.exStyle);
    for (const short value :
         {control.bounds.x, control.bounds.y, control.bounds.width, control.bounds.height}) {
        words_.push_back(static_cast<WORD>(value));
    }
    words_.push_back(control.id);
    words_.push_back(0xFFFF);  // a predefined class by its atom
    words_.push_back(static_cast<WORD>(control.kind));
    putText(control.text);
    words_.push_back(0);  // no creation data
    words_[kControlCountWord] = ++controls_;
}

void DialogTemplate::putDword(DWORD value) {
    words_.push_back(static_cast<WORD>(value & 0xFFFF));
    words_.push_back(static_cast<WORD>(value >> 16));
}

void DialogTemplate::putText(std::string_view text) {
    for (const char byte : text) {
        words_.push_back(windows1252Character(static_cast<unsigned char>(byte)));
    }
    words_.push_back(0);
}

}  // namespace tolvek
