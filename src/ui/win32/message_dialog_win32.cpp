/*
 * Shows a text with an OK button in a modal dialog that starts as an empty, sizeless template.
 * While the dialog initialises, its procedure measures the text, creates the two controls, sizes
 * and centres the frame, and then hands the window to the caller's callback. The state shared by
 * these steps lives on the stack of the function that runs the modal loop, which returns only
 * after the dialog has ended.
 */
#include "ui/win32/message_dialog_win32.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "app/application.h"
#include "ui/win32/unique_window_win32.h"

namespace tolvek {
namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Metrics in dialog units (a quarter of the font's average character width across, an eighth
// of its height down).
constexpr int kMarginX = 8;
constexpr int kMarginY = 8;
constexpr int kTextToButton = 10;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

// A dialog template without controls and with a zero size: the controls and the size come
// once the text has been measured. DLGTEMPLATE, then empty menu and class, then the caption
// in UTF-16; the whole kept on a DWORD boundary.
struct alignas(4) DialogTemplate {
    DialogTemplate() {
        header.style = kDialogStyle;
        constexpr std::string_view caption = kApplicationTitle;
        // Each character is widened by value, which suits ASCII. The array starts zeroed, so what
        // follows the copied characters ends the caption.
        std::copy(caption.begin(), caption.end(), title.begin());
    }
    DLGTEMPLATE header{};
    WORD menu = 0;
    WORD windowClass = 0;
    std::array<WCHAR, sizeof kApplicationTitle> title{};
};

// The references point at the caller's arguments, which outlast the modal loop. The font is kept
// here because WM_SETFONT hands over only a handle: the controls go on drawing with it until the
// dialog is gone.
struct DialogState {
    const std::string& text;
    const std::function<void(HWND)>& opened;
    UniqueGdiObject font;
};

UniqueGdiObject messageFont() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return UniqueGdiObject(::CreateFontIndirectA(&metrics.lfMessageFont));
    }
    // An empty result makes the layout fall back on a stock font, which is not owned and so is
    // never put in the state.
    return UniqueGdiObject();
}

// Builds the text and the button in the message font, sizes the dialog around them and
// centres its frame on the screen.
void layOut(HWND dialog, DialogState& state) {
    state.font = messageFont();
    const HGDIOBJ font =
        state.font.get() != nullptr ? state.font.get() : ::GetStockObject(DEFAULT_GUI_FONT);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);

    // The right edge is the wrapping limit, 960 on a screen 1920 wide. DT_CALCRECT draws nothing
    // and writes the size the text needs back into this rectangle.
    RECT textRect{0, 0, screenWidth / 2, 0};
    int unitX = 0;
    int unitY = 0;
    {
        const WindowDc dc(dialog, font);
        ::DrawTextA(dc.get(), state.text.c_str(), static_cast<int>(state.text.size()), &textRect,
                    DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        TEXTMETRICA metrics{};
        ::GetTextMetricsA(dc.get(), &metrics);
        constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        ::GetTextExtentPoint32A(dc.get(), alphabet, 52, &extent);
        // Average width of the 52 letters, rounded to nearest: an extent of 338 gives 13 for two
        // letters, then (13 + 1) / 2 = 7.
        unitX = (extent.cx / 26 + 1) / 2;
        unitY = metrics.tmHeight;
    }
    // MulDiv rounds to nearest: with unitX 7, the button's 50 units become 350 / 4, that is 88
    // pixels, and a margin of 8 becomes 14.
    const auto across = [unitX](int units) { return ::MulDiv(units, unitX, 4); };
    const auto down = [unitY](int units) { return ::MulDiv(units, unitY, 8); };

    const int textWidth = textRect.right - textRect.left;
    const int textHeight = textRect.bottom - textRect.top;
    const int buttonWidth = across(kButtonWidth);
    const int buttonHeight = down(kButtonHeight);
    // A short text must not make the dialog narrower than its button: with the numbers above, a
    // text 40 pixels wide gives 88 + 28 = 116, and the button starts at 14.
    const int clientWidth = std::max(textWidth, buttonWidth) + 2 * across(kMarginX);
    const int clientHeight =
        down(kMarginY) + textHeight + down(kTextToButton) + buttonHeight + down(kMarginY);

    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    const HWND textControl = ::CreateWindowExA(
        0, "STATIC", state.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
        across(kMarginX), down(kMarginY), textWidth, textHeight, dialog,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kMessageTextId)), instance, nullptr);
    const HWND button = ::CreateWindowExA(
        0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        (clientWidth - buttonWidth) / 2, clientHeight - down(kMarginY) - buttonHeight, buttonWidth,
        buttonHeight, dialog, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDOK)), instance,
        nullptr);
    for (const HWND control : {textControl, button}) {
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ::SendMessageA(dialog, DM_SETDEFID, IDOK, 0);

    // Starts as the client area and grows outwards by the frame, so left and top can turn
    // negative; hence the outer size is taken from differences.
    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
    const int outerWidth = frame.right - frame.left;
    const int outerHeight = frame.bottom - frame.top;
    ::SetWindowPos(dialog, nullptr, (screenWidth - outerWidth) / 2,
                   (screenHeight - outerHeight) / 2, outerWidth, outerHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetFocus(button);
}

// Being noexcept, it ends the program if the layout or the callback throws, rather than letting an
// exception unwind through the system's frames.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_INITDIALOG: {
            // Only this message carries the pointer given to DialogBoxIndirectParamA, so the state
            // is used here and not stored for later messages.
            auto& state = *reinterpret_cast<DialogState*>(lParam);
            layOut(dialog, state);
            // Called after the layout, so the callback meets a dialog with its controls, final
            // size and position.
            state.opened(dialog);
            return FALSE;  // the focus is set: on the button
        }
        case WM_COMMAND:
            // Esc arrives as IDCANCEL although no button has that id.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int runMessageDialog(HWND owner, const std::string& text, const std::function<void(HWND)>& opened) {
    const DialogTemplate dialogTemplate;
    DialogState state{text, opened, {}};
    const INT_PTR result =
        ::DialogBoxIndirectParamA(::GetModuleHandleA(nullptr), &dialogTemplate.header, owner,
                                  dialogProcedure, reinterpret_cast<LPARAM>(&state));
    // IDOK and IDCANCEL are positive and pass through; a failed creation (-1 or 0) and an end with
    // 0 all come back as 0.
    return result > 0 ? static_cast<int>(result) : 0;
}

}  // namespace tolvek
