#pragma once
// A dialog template built in memory for DialogBoxIndirectParamA: the dialog's style, place and
// size in dialog units, caption and font (DS_SETFONT), then its controls, whose order is the
// dialog's tab and z-order. Texts are the program's bytes; the template holds them as the
// Windows-1252 characters they show as (app/code_page_1252.h).
//
// DialogTemplate  starts a template with no controls
// add             appends a control (WS_CHILD and WS_VISIBLE are added to its style)
// get             the template, valid while the object lives and nothing more is added

#include <string_view>
#include <vector>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

// The system's predefined control classes, by the atoms a template names them with.
enum class ControlClass : WORD {
    Button = 0x0080,
    Edit = 0x0081,
    Static = 0x0082,
    ComboBox = 0x0085,
};

// A place and size in dialog units.
struct DialogBounds {
    short x = 0;
    short y = 0;
    short width = 0;
    short height = 0;
};

struct DialogControl {
    ControlClass kind = ControlClass::Static;
    std::string_view text;
    WORD id = 0;
    DWORD style = 0;
    DialogBounds bounds;
    DWORD exStyle = 0;
};

class DialogTemplate {
  public:
    DialogTemplate(DWORD style, DWORD exStyle, DialogBounds bounds, std::string_view caption,
                   WORD fontPoints, std::string_view fontName);

    void add(const DialogControl& control);
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void putDword(DWORD value);
    void putText(std::string_view text);

    std::vector<WORD> words_;  // the template in 16-bit words; controls start on 32 bits
    WORD controls_ = 0;
};

}  // namespace tolvek
