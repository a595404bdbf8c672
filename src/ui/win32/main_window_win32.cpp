/*
 * Builds the program's main window and turns its messages into calls on the application. The
 * constructor makes the font, the window and the memo control, then the menus and shortcut keys.
 * The window's messages pass through handleMessage to handle, the memo's through memoProcedure to
 * handleMemoMessage. Menu choices and shortcut keys meet in runCommand, which calls the callbacks
 * given at construction. The label's text is kept here and drawn by paint, while the memo's text
 * goes to the EDIT control and the user's edits come back through memoEdited.
 */
#include "ui/win32/main_window_win32.h"

// The subclassing calls' header needs the Windows headers before it.
#include "platform/win32/windows_api_win32.h"

#include <commctrl.h>

#include <exception>
#include <optional>
#include <utility>

#include "app/application.h"
#include "app/form_layout.h"
#include "ui/win32/box_presenter_win32.h"
#include "ui/win32/memo_menu_win32.h"
#include "ui/win32/settings_menu_win32.h"
#include "ui/win32/shortcut_keys_win32.h"
#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

constexpr char kMainWindowClass[] = "TTolvek1s";
constexpr UINT kLabelFormat = DT_LEFT | DT_TOP | DT_EXPANDTABS;

int screenPixelsPerInch() {
    const HDC screen = ::GetDC(nullptr);
    const int pixelsPerInch = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // A screen that reports no resolution counts as one at the design resolution, so that no font
    // height is worked out from zero.
    return pixelsPerInch > 0 ? pixelsPerInch : kDesignPixelsPerInch;
}

UniqueGdiObject windowFont(int pixelHeight) {
    // A negative height asks CreateFontA for that character height; a positive one would mean the
    // whole cell with its internal leading, and so smaller letters.
    UniqueGdiObject font(::CreateFontA(
        -pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
    if (font.get() == nullptr) {
        throw failureOf("CreateFontA", ::GetLastError());
    }
    return font;
}

// The height of the character "0" in `font`.
int textHeightOf(const UniqueGdiObject& font) {
    const WindowDc dc(nullptr, font.get());
    SIZE extent{};
    ::GetTextExtentPoint32A(dc.get(), "0", 1, &extent);
    return extent.cy;
}

// A RECT holds its far edges instead of a size: 185 by 65 at 80,8 becomes 80, 8, 265, 73.
RECT rectOf(const Bounds& bounds) {
    return RECT{bounds.left, bounds.top, bounds.left + bounds.width, bounds.top + bounds.height};
}

constexpr UINT_PTR kMemoSubclassId = 1;
// TPM_RETURNCMD makes TrackPopupMenu return the chosen id instead of posting a WM_COMMAND, so
// whoever opens a menu has to run the command itself.
constexpr UINT kPopupMenuFlags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD;

// The last argument is the MainWindow handed to SetWindowSubclass as reference data, so that
// object has to live as long as the subclass does.
LRESULT CALLBACK memoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT_PTR /*id*/, DWORD_PTR window) {
    return reinterpret_cast<MainWindow*>(window)->handleMemoMessage(memo, message, wParam, lParam);
}

// A WM_CONTEXTMENU that came from the keyboard (the Menu key, Shift+F10) has no point.
bool fromKeyboard(LPARAM screenPoint) {
    return screenPoint == -1;
}

POINT pointOf(LPARAM screenPoint) {
    // The words are read as signed, because a screen left of or above the primary one has negative
    // coordinates: a low word of 0xFFF6 is x = -10, not 65526.
    return POINT{static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
}

// The point in `window`'s client area as a point on the screen.
POINT onScreen(HWND window, POINT client) {
    ::ClientToScreen(window, &client);
    return client;
}

// The menu's chosen id; 0 when it was closed without a choice.
UINT trackPopupMenu(HMENU menu, POINT at, HWND owner) {
    return static_cast<UINT>(
        ::TrackPopupMenu(menu, kPopupMenuFlags, at.x, at.y, 0, owner, nullptr));
}

// The window's own commands: the offered scale commands, then "Settings...".
void appendWindowCommands(HMENU menu, OfferedCommands offered) {
    appendScaleCommands(menu, offered);
    // Without an offered command there is nothing to separate, and the menu would open with a line
    // at its top.
    if (offered.any()) {
        appendSeparator(menu);
    }
    appendSettingsEntry(menu);
}

}  // namespace

std::string labelDrawText(const std::vector<LabelLine>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        for (const LabelRun& run : lines[i]) {
            for (const char c : run.text) {
                // DrawText takes a single "&" as the mark to underline what follows, so a plain
                // "A&B" is written "A&&B" and an underlined "T" is written "&T".
                if (run.underlined || c == '&') {
                    text.push_back('&');
                }
                text.push_back(c);
            }
        }
    }
    return text;
}

std::string memoDisplayText(const std::string& bytes) {
    std::string text;
    // A lone CR or LF grows by one byte, so the spare 8 cover eight of them before the string has
    // to allocate again.
    text.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // Only CR followed by LF is one break, and its LF is skipped here. LF followed by CR
            // gives two breaks.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            text += "\r\n";
        } else {
            text.push_back(c);
        }
    }
    return text;
}

MainWindow::MainWindow(TApplication& application, Win32BoxPresenter& boxes,
                       std::function<void()> onClose, std::function<void()> onEndSession,
                       std::function<void(ScaleCommand)> onScaleCommand,
                       std::function<void()> onSettings)
    : application_(application),
      boxes_(boxes),
      onClose_(std::move(onClose)),
      onEndSession_(std::move(onEndSession)),
      onScaleCommand_(std::move(onScaleCommand)),
      onSettings_(std::move(onSettings)) {
    // The system expects a colour index plus one in place of a brush handle, so that no colour is
    // mistaken for a null brush.
    registerWindowClass(kMainWindowClass, routeMessages<MainWindow>,
                        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));

    // The font at its height for this screen; the label and the memo grow with the text
    // height when the screen is not at 96 pixels per inch.
    font_ = windowFont(fontPixelHeight(screenPixelsPerInch()));
    const int textHeight = textHeightOf(font_);
    // The design font is needed for this measurement only and goes at the end of the statement.
    // Both heights are taken on the same screen, and scaledBounds gets the pair.
    const int designTextHeight = textHeightOf(windowFont(kDesignFontPixelHeight));
    const Bounds label = scaledBounds(kLabel1Bounds, textHeight, designTextHeight);
    const Bounds memo = scaledBounds(kMemo1Bounds, textHeight, designTextHeight);
    labelBounds_ = rectOf(label);

    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    // `this` goes along as the creation parameter. The system sends the window messages before
    // this call returns, and during them window_ and memo_ are still empty.
    window_ = UniqueWindow(::CreateWindowExA(
        WS_EX_APPWINDOW, kMainWindowClass, kApplicationTitle, kMainWindowStyle, kWindowBounds.left,
        kWindowBounds.top, kWindowBounds.width, kWindowBounds.height, boxes_.applicationWindow(),
        nullptr, instance, this));
    if (window_.get() == nullptr) {
        throw failureOf("CreateWindowExA", ::GetLastError());
    }
    // Without ES_AUTOHSCROLL long lines wrap at the control's width. A child window takes its id
    // in the menu parameter, and the id comes back in the low word of WM_COMMAND.
    memo_ = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_MULTILINE |
                                  ES_AUTOVSCROLL | ES_WANTRETURN,
                              memo.left, memo.top, memo.width, memo.height, window_.get(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)), instance,
                              nullptr);
    if (memo_ == nullptr) {
        throw failureOf("CreateWindowExA", ::GetLastError());
    }
    ::SendMessageA(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    ::SendMessageA(memo_, EM_SETLIMITTEXT, 0, 0);
    // The control's own menu takes no entries: the memo's menu is made here.
    if (!::SetWindowSubclass(memo_, memoProcedure, kMemoSubclassId,
                             reinterpret_cast<DWORD_PTR>(this))) {
        throw failureOf("SetWindowSubclass", ::GetLastError());
    }
    addSettingsToSystemMenu(window_.get());
    setCommands(OfferedCommands{});
    // Comes last: the destructor does not run when a constructor throws, so an earlier call would
    // leave the presenter with the handle of a window that is gone.
    boxes_.setMainWindow(window_.get());
}

MainWindow::~MainWindow() {
    // The presenter and the shortcut keys let go of the handle while it is still valid. The window
    // is then destroyed here, before the members, so that messages sent during its destruction
    // still find a whole object.
    boxes_.setMainWindow(nullptr);
    setShortcutKeys(window_.get(), nullptr);
    window_.reset();
}

void MainWindow::offerScaleCommands(bool tare, bool zero) {
    setCommands(OfferedCommands{tare, zero});
}

void MainWindow::setCommands(OfferedCommands offered) {
    // The window gives up the old key table before the table is freed. If a later step throws, the
    // window is left without shortcut keys instead of with a table that no longer exists.
    setShortcutKeys(window_.get(), nullptr);
    shortcutKeys_.reset();
    windowMenu_.reset();
    offered_ = offered;
    windowMenu_ = newPopupMenu();
    appendWindowCommands(windowMenu_.get(), offered_);
    std::vector<ACCEL> keys = scaleCommandKeys(offered_);
    keys.push_back(settingsKey());
    shortcutKeys_ = shortcutTable(std::move(keys));
    setShortcutKeys(window_.get(), shortcutKeys_.get());
}

// True means that the id was recognised, even if its callback is empty and nothing runs. On false
// the caller may try the id elsewhere, as showMemoMenu does with the edit commands.
bool MainWindow::runCommand(UINT id) {
    if (id == kSettingsCommandId) {
        if (onSettings_) {
            onSettings_();
        }
        return true;
    }
    const std::optional<ScaleCommand> command = offered_.commandOf(id);
    if (!command) {
        return false;
    }
    if (onScaleCommand_) {
        onScaleCommand_(*command);
    }
    return true;
}

// A right-click on the caption or the frame keeps the system menu.
bool MainWindow::fromClientArea(LPARAM screenPoint) const {
    // The keyboard's -1 is no place on the screen, so it is accepted before the hit test, in which
    // the window tells what part of it lies under the point.
    return fromKeyboard(screenPoint) ||
           ::SendMessageA(window_.get(), WM_NCHITTEST, 0, screenPoint) == HTCLIENT;
}

// From the keyboard the menu opens at the label's corner.
void MainWindow::showWindowMenu(LPARAM screenPoint) {
    const POINT at = fromKeyboard(screenPoint)
                         ? onScreen(window_.get(), POINT{labelBounds_.left, labelBounds_.top})
                         : pointOf(screenPoint);
    runCommand(trackPopupMenu(windowMenu_.get(), at, window_.get()));
}

// As the control does with its own menu: it takes the focus first, and from the keyboard the
// menu opens at its centre.
void MainWindow::showMemoMenu(LPARAM screenPoint) {
    if (::GetFocus() != memo_) {
        ::SetFocus(memo_);
    }
    // Built anew at each opening from what is offered at that time, and local to this call.
    const UniqueMenu menu = newPopupMenu();
    appendWindowCommands(menu.get(), offered_);
    appendSeparator(menu.get());
    appendEditCommands(menu.get(), memo_);
    POINT at = pointOf(screenPoint);
    if (fromKeyboard(screenPoint)) {
        RECT client{};
        ::GetClientRect(memo_, &client);
        // The client area starts at 0,0, so right and bottom are its width and height: 181 by 61
        // opens the menu at 90,30.
        at = onScreen(memo_, POINT{client.right / 2, client.bottom / 2});
    }
    const UINT id = trackPopupMenu(menu.get(), at, memo_);
    // The window's commands are tried first, so an edit command with the same id as one of them
    // would not run.
    if (!runCommand(id)) {
        runEditCommand(memo_, id);
    }
}

LRESULT MainWindow::handleMemoMessage(HWND memo, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept {
    try {
        if (message == WM_CONTEXTMENU) {
            showMemoMenu(lParam);
            return 0;
        }
    } catch (const std::exception& failure) {
        application_.showFailure(failure);
        // Counts as handled, so that the control's own menu does not open after the failure.
        return 0;
    }
    // This is the last message a window gets, and the subclass has to be removed before the window
    // is gone. The message still goes on to the control below.
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(memo, memoProcedure, kMemoSubclassId);
    }
    return ::DefSubclassProc(memo, message, wParam, lParam);
}

// UpdateWindow sends a waiting WM_PAINT directly, so the window is drawn before this returns and
// not only when the message loop gets to it.
void MainWindow::showAtStart(ShowMode mode) {
    switch (mode) {
        case ShowMode::Maximized:
            ::ShowWindow(window_.get(), SW_SHOWMAXIMIZED);
            break;
        case ShowMode::Minimized:
            ::ShowWindow(window_.get(), SW_SHOWMINNOACTIVE);
            break;
        case ShowMode::Normal:
            ::ShowWindow(window_.get(), SW_SHOWNORMAL);
            break;
    }
    ::UpdateWindow(window_.get());
}

int MainWindow::outerHeight() const {
    // The rectangle of a minimised window is not that of its normal size, so the height noted at
    // the last WM_WINDOWPOSCHANGED is used.
    if (::IsIconic(window_.get())) {
        return restoredOuterHeight_;
    }
    RECT outer{};
    ::GetWindowRect(window_.get(), &outer);
    return outer.bottom - outer.top;
}

bool MainWindow::showMessage(const std::string& text) {
    return application_.messageDlg(text);
}

void MainWindow::closeMainWindow() {
    ::SendMessageA(window_.get(), WM_CLOSE, 0, 0);
}

// The label resizes itself to its text, growing right and down, and only the area it
// covered before and covers now is drawn again.
void MainWindow::showLabel(const std::vector<LabelLine>& lines) {
    labelText_ = labelDrawText(lines);
    RECT measured{0, 0, 0, 0};
    {
        // DT_CALCRECT measures without drawing. Font and format have to match those in paint, or
        // the bounds would not fit the drawn text.
        const WindowDc dc(window_.get(), font_.get());
        // An empty caption keeps the height of one line.
        const std::string& measuredText = labelText_.empty() ? std::string(" ") : labelText_;
        ::DrawTextA(dc.get(), measuredText.c_str(), static_cast<int>(measuredText.size()),
                    &measured, kLabelFormat | DT_CALCRECT);
    }
    ::InvalidateRect(window_.get(), &labelBounds_, TRUE);
    // The old bounds have been invalidated and may now be overwritten. With the corner at 8,8 and
    // a measured size of 120 by 26, the label ends at 128,34.
    labelBounds_.right = labelBounds_.left + measured.right - measured.left;
    labelBounds_.bottom = labelBounds_.top + measured.bottom - measured.top;
    ::InvalidateRect(window_.get(), &labelBounds_, TRUE);
}

void MainWindow::showMemoText(const std::string& bytes) {
    // While this is set memoEdited ignores changes, so that text the program puts in, with its
    // line breaks converted, is not handed to the model as the user's edit.
    showingMemo_ = true;
    ::SetWindowTextA(memo_, memoDisplayText(bytes).c_str());
    showingMemo_ = false;
}

void MainWindow::memoEdited() {
    if (showingMemo_ || memoModel_ == nullptr) {
        return;
    }
    // Each change hands over the whole text, with the CR LF breaks the control holds, even where
    // the memo's bytes had a lone CR or LF.
    std::string bytes(static_cast<std::size_t>(::GetWindowTextLengthA(memo_)) + 1, '\0');
    const int length = ::GetWindowTextA(memo_, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    memoModel_->userEdited(std::move(bytes));
}

void MainWindow::paint() {
    PAINTSTRUCT paint{};
    // BeginPaint also clears the update region; without it the system would keep sending WM_PAINT.
    const HDC dc = ::BeginPaint(window_.get(), &paint);
    const HGDIOBJ previous = ::SelectObject(dc, font_.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // A copy, because DrawTextA takes a rectangle it may write to, and labelBounds_ must stay as
    // showLabel measured it.
    RECT bounds = labelBounds_;
    ::DrawTextA(dc, labelText_.c_str(), static_cast<int>(labelText_.size()), &bounds,
                kLabelFormat | DT_NOCLIP);
    ::SelectObject(dc, previous);
    ::EndPaint(window_.get(), &paint);
}

LRESULT MainWindow::handleMessage(HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam) noexcept {
    // What is thrown below has to derive from std::exception: anything else would meet noexcept
    // and end the program.
    try {
        return handle(window, message, wParam, lParam);
    } catch (const std::exception& failure) {
        // A failure that escapes a message's handling is shown like a cycle's.
        application_.showFailure(failure);
        return 0;
    }
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A case that returns has answered the message; one that breaks leaves it to DefWindowProcA.
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_COMMAND:
            // A menu's or a shortcut key's command comes without a control.
            if (lParam == 0 && runCommand(LOWORD(wParam))) {
                return 0;
            }
            // The memo's notification has its id in the low word and the code in the high word.
            if (LOWORD(wParam) == kMemoId && HIWORD(wParam) == EN_CHANGE) {
                memoEdited();
                return 0;
            }
            break;
        case WM_CONTEXTMENU:
            // wParam names the window the request is for. DefWindowProcA passes a child's
            // unanswered request up to its parent, and such a one gets no window menu.
            if (reinterpret_cast<HWND>(wParam) == window && fromClientArea(lParam)) {
                showWindowMenu(lParam);
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            if (isSettingsSystemCommand(wParam)) {
                runCommand(kSettingsCommandId);
                return 0;
            }
            break;
        case WM_SETFOCUS:
            // Null while the window is still being created.
            if (memo_ != nullptr) {
                ::SetFocus(memo_);  // Memo1 is first in the tab order
            }
            return 0;
        case WM_WINDOWPOSCHANGED:
            // Skipped while minimised, so that the last normal height stays for outerHeight. The
            // message still has to reach DefWindowProcA, which makes WM_SIZE and WM_MOVE of it.
            if (!::IsIconic(window)) {
                RECT outer{};
                ::GetWindowRect(window, &outer);
                restoredOuterHeight_ = outer.bottom - outer.top;
            }
            break;
        case WM_MOUSEACTIVATE:
            // Wine asks as for a click on the menu (the window has none) when the window
            // manager activates the window: that activation goes through, as the taskbar's.
            if (boxes_.boxesOpen() && LOWORD(lParam) != HTMENU) {
                // Refuses the activation but keeps the click, unlike MA_NOACTIVATEANDEAT, which
                // would drop it.
                return MA_NOACTIVATE;
            }
            break;
        case WM_ACTIVATE:
            // Raised once the activation is done: it brings this window to the top first.
            if (LOWORD(wParam) != WA_INACTIVE && boxes_.boxesOpen()) {
                ::PostMessageA(window, kRaiseBoxesMessage, 0, 0);
            }
            // DefWindowProcA gives an activated window the focus, and WM_SETFOCUS then hands it on
            // to the memo.
            break;
        case kRaiseBoxesMessage:
            boxes_.raiseBoxes();
            return 0;
        case WM_CLOSE:
            if (onClose_) {
                onClose_();
            }
            // Not passed on, as DefWindowProcA would destroy the window.
            return 0;
        case WM_QUERYENDSESSION:
            // Only agrees to the end of the session. Another program may still refuse it, so
            // nothing is ended yet.
            return TRUE;
        case WM_ENDSESSION:
            // FALSE means that the session goes on after all.
            if (wParam != FALSE && onEndSession_) {
                onEndSession_();
            }
            return 0;
        default:
            break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace tolvek
