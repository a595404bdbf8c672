/*
 * Runs the settings dialog as a modal window over a SettingsSession. The window procedure finds
 * its object through DWLP_USER and passes messages to handle(); open() fills the controls from the
 * session's current choice, and choice() reads them back for a trial or for saving. Bytes from the
 * session arrive through a callback, wait in a queue and reach the sample pane in timed batches.
 * run() owns the order at the end: it stops the callback, cancels an unsaved session, and only
 * then reports a failure or the result.
 */
#include "ui/win32/settings_dialog_win32.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_dialog_texts.h"
#include "ui/win32/dialog_controls_win32.h"
#include "ui/win32/settings_dialog_layout_win32.h"
#include "ui/win32/unique_window_win32.h"
#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

namespace texts = settings_dialog;

// Posted when a port is chosen from the list: the box shows the entry's text until the
// notification has returned, and only then can it be given the device alone.
constexpr UINT kShowChosenDeviceMessage = WM_APP + 10;

// The sample pane takes its lines in batches: an edit control lays out its text again at each
// change, which under Wine costs tens of milliseconds, and bytes may come many times a second.
constexpr UINT_PTR kSampleTimerId = 1;
constexpr UINT kSampleBatchMs = 200;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is defined only for EOF and unsigned char values, and a plain char above
        // 127 may be negative.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The entry of `entries` that `value` names, ignoring case, or by its initial when `value` is
// one letter and `byInitial`; -1 for none.
template <typename Entries>
int entryNamed(const Entries& entries, std::string_view value, bool byInitial) {
    int index = 0;
    for (const auto& entry : entries) {
        const std::string_view name = entry;
        // Both tests are made on each entry in turn, so the first entry with the right initial
        // wins, even over a later exact match.
        if (sameIgnoringCase(name, value) ||
            (byInitial && value.size() == 1 && sameIgnoringCase(name.substr(0, 1), value))) {
            return index;
        }
        ++index;
    }
    return -1;
}

template <typename Entries>
void addEntries(HWND comboBox, const Entries& entries) {
    for (const auto& entry : entries) {
        addEntry(comboBox, std::string(entry));
    }
}

// A listed port as its entry shows it.
std::string portEntry(const SystemPort& port) {
    return port.description.empty() ? port.device : port.device + " - " + port.description;
}

// Lines as an edit control breaks them: CR LF.
std::string withCrLf(std::string_view lines) {
    std::string text;
    for (const char c : lines) {
        // A line feed that already follows a carriage return is left alone: "a\nb\r\nc" becomes
        // "a\r\nb\r\nc".
        if (c == '\n' && (text.empty() || text.back() != '\r')) {
            text.push_back('\r');
        }
        text.push_back(c);
    }
    return text;
}

// The dialog's font, fixed-pitch, at the dialog font's height.
UniqueGdiObject fixedPitchFont(HWND dialog) {
    LOGFONTA font{};
    const auto dialogFont = reinterpret_cast<HGDIOBJ>(::SendMessageA(dialog, WM_GETFONT, 0, 0));
    if (dialogFont == nullptr || ::GetObjectA(dialogFont, sizeof font, &font) == 0) {
        // A negative height asks for a character height rather than a cell height. It stands in
        // when the dialog names no font or the font cannot be read.
        font.lfHeight = -11;
    }
    // Zero lets the system pick the width that suits the height; the dialog font's own width
    // belongs to another typeface.
    font.lfWidth = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(font.lfFaceName, "Courier New");
    UniqueGdiObject fixed(::CreateFontIndirectA(&font));
    if (fixed.get() == nullptr) {
        throw failureOf("CreateFontIndirectA", ::GetLastError());
    }
    return fixed;
}

// Serves one run of the dialog: saved_ and failure_ are not reset. The object must stay in place
// while the window exists, because both the window and the byte callback hold its address.
class SettingsDialog {
  public:
    explicit SettingsDialog(SettingsSession& session)
        : session_(session), current_(session.current()), notes_(session.notes()) {}
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    bool run(HWND owner);

  private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    INT_PTR handle(UINT message, WPARAM wParam);
    INT_PTR command(WORD id, WORD code);
    void open();
    void listPorts();
    void showChosenDevice();
    std::string device() const;
    // The chosen entry of a list, or what the session gave when none is chosen.
    template <typename Entries>
    std::string chosenOf(WORD id, const Entries& entries, const std::string& given) const;
    std::string profile() const;
    SettingsChoice choice() const;
    void save();
    void showStatus(const std::string& text);
    void showSample(std::string_view bytes);
    void showPendingSample();
    void stopWatching();
    HWND item(WORD id) const { return ::GetDlgItem(dialog_, id); }

    SettingsSession& session_;
    // Also the fallback on reading back: a list with no entry chosen yields the value from here,
    // so a value the list does not know survives a save.
    const SettingsChoice current_;
    const std::string notes_;
    // In the order of the port list's entries, so an entry's index is also an index here.
    std::vector<SystemPort> ports_;
    // The list shows the default profile first, so profiles_[i] is entry i + 1.
    std::vector<std::string> profiles_;
    // Set from WM_INITDIALOG to WM_DESTROY, and null outside that time.
    HWND dialog_ = nullptr;
    UniqueGdiObject sampleFont_;  // outlives the dialog, whose pane uses it
    std::deque<std::string> pendingSample_;
    bool sampleTimer_ = false;
    bool watching_ = false;
    bool saved_ = false;
    std::exception_ptr failure_;
};

// Returns true only after a successful save. A failure kept by the procedure is thrown first,
// since it ended the dialog with an ordinary result; -1 means that the dialog could not be made.
bool SettingsDialog::run(HWND owner) {
    const DialogTemplate layout = settingsDialogTemplate(!notes_.empty(), owner == nullptr);
    const INT_PTR result =
        ::DialogBoxIndirectParamA(::GetModuleHandleA(nullptr), layout.get(), owner, procedure,
                                  reinterpret_cast<LPARAM>(this));
    // Read at once, before the calls below can overwrite it.
    const DWORD error = ::GetLastError();
    // The callback must go before this object does, and also when the dialog failed or never
    // opened.
    stopWatching();
    if (!saved_) {
        session_.cancel();
    }
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (result == -1) {
        throw failureOf("DialogBoxIndirectParamA", error);
    }
    return saved_;
}

// What the session throws ends the dialog and comes out of run() once it has closed.
INT_PTR CALLBACK SettingsDialog::procedure(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        reinterpret_cast<SettingsDialog*>(lParam)->dialog_ = dialog;
    }
    auto* const self = reinterpret_cast<SettingsDialog*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    // Messages such as WM_SETFONT come before WM_INITDIALOG, when no object is stored yet, and a
    // few come after WM_DESTROY. Both get the default handling.
    if (self == nullptr || self->dialog_ == nullptr) {
        return FALSE;
    }
    // An exception must not pass through the system's frames that called this procedure, and
    // noexcept would end the program. So it is kept here and run() throws it again.
    try {
        return self->handle(message, wParam);
    } catch (...) {
        // Messages may still arrive while the dialog closes; the first failure is the one worth
        // reporting.
        if (!self->failure_) {
            self->failure_ = std::current_exception();
        }
        ::EndDialog(dialog, 0);
        return TRUE;
    }
}

INT_PTR SettingsDialog::handle(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_INITDIALOG:
            open();
            return TRUE;  // the focus goes to the first control: the port
        case WM_COMMAND:
            return command(LOWORD(wParam), HIWORD(wParam));
        case kShowChosenDeviceMessage:
            showChosenDevice();
            return TRUE;
        case WM_TIMER:
            if (wParam == kSampleTimerId) {
                showPendingSample();
            }
            return TRUE;
        case WM_CLOSE:
            ::EndDialog(dialog_, IDCANCEL);
            return TRUE;
        case WM_DESTROY:
            dialog_ = nullptr;  // bytes that come from now on are not shown
            return FALSE;
        default:
            return FALSE;
    }
}

INT_PTR SettingsDialog::command(WORD id, WORD code) {
    switch (id) {
        case IDOK:
            save();
            return TRUE;
        case IDCANCEL:
            ::EndDialog(dialog_, IDCANCEL);
            return TRUE;
        case kPortId:
            if (code == CBN_SELCHANGE) {
                ::PostMessageA(dialog_, kShowChosenDeviceMessage, 0, 0);
            }
            return TRUE;
        case kRefreshId: {
            // Emptying the list also clears its edit field, so the text is read before and put
            // back after. Restoring text rather than an index keeps a port that is no longer
            // listed.
            const std::string typed = textOf(item(kPortId));
            listPorts();
            setText(item(kPortId), typed);
            return TRUE;
        }
        case kTryPortId: {
            // Tries the values as they stand in the controls, without saving them. An empty answer
            // means success.
            const std::string answer = session_.tryPort(choice());
            showStatus(answer.empty() ? texts::kPortTookSettings : answer);
            return TRUE;
        }
        case kSendRequestId: {
            const std::string answer = session_.sendRequest();
            // With an empty answer the status line keeps what it showed.
            if (!answer.empty()) {
                showStatus(answer);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Runs within WM_INITDIALOG. Each list gets its entries before its text or choice is set, and the
// port's text has to follow listPorts(), which clears it.
void SettingsDialog::open() {
    if (!notes_.empty()) {
        setText(item(kNotesId), withCrLf(notes_));
    }
    listPorts();
    setText(item(kPortId), current_.device);

    addEntries(item(kRateId), texts::kCommonRates);
    setText(item(kRateId), current_.rate);
    addEntries(item(kParityId), texts::kParities);
    addEntries(item(kDataBitsId), texts::kDataBitsChoices);
    addEntries(item(kStopBitsId), texts::kStopBitsChoices);
    // Parity may be given as a letter, so "e" finds the first entry that starts with e in either
    // case. A value that matches nothing gives -1.
    chooseEntry(item(kParityId), entryNamed(texts::kParities, current_.parity, true));
    chooseEntry(item(kDataBitsId), entryNamed(texts::kDataBitsChoices, current_.dataBits, false));
    chooseEntry(item(kStopBitsId), entryNamed(texts::kStopBitsChoices, current_.stopBits, false));

    profiles_ = session_.profiles();
    addEntry(item(kProfileId), texts::kDefaultProfile);
    addEntries(item(kProfileId), profiles_);
    if (current_.profile.empty()) {
        chooseEntry(item(kProfileId), 0);
    } else {
        const int named = entryNamed(profiles_, current_.profile, false);
        // Skips the default entry: the profile at index 1 is entry 2. An unknown name stays -1,
        // because 0 would silently turn it into the default profile.
        chooseEntry(item(kProfileId), named < 0 ? -1 : named + 1);
    }
    widenDropList(item(kProfileId));

    setChecked(item(kLiveId), current_.live);
    setChecked(item(kStableOnlyId), current_.stableOnly);
    setText(item(kDashAfterId), current_.dashAfter);
    setText(item(kLogId), current_.log);
    setText(item(kServeId), current_.serve);
    setText(item(kAllowOriginId), current_.allowOrigin);

    const HWND sample = item(kSampleId);
    // The pane only borrows the font, so the member keeps it alive. The limit of 0 set below
    // raises the control's text limit to its maximum, so that appended lines are not cut off at
    // the default one.
    sampleFont_ = fixedPitchFont(dialog_);
    ::SendMessageA(sample, WM_SETFONT, reinterpret_cast<WPARAM>(sampleFont_.get()), FALSE);
    ::SendMessageA(sample, EM_SETLIMITTEXT, 0, 0);
    const bool shared = session_.sharesPort();
    if (shared) {
        // Set before the call, so that run() withdraws the callback even if watchBytes() throws.
        watching_ = true;
        session_.watchBytes([this](std::string_view bytes) { showSample(bytes); });
    } else {
        setText(sample, texts::kNotSharedSample);
    }
    ::EnableWindow(item(kSendRequestId), shared && session_.offersRequest());
}

void SettingsDialog::listPorts() {
    const HWND list = item(kPortId);
    // Fetched before the list is emptied: if this throws, the entries and ports_ still match.
    ports_ = session_.systemPorts();
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const SystemPort& port : ports_) {
        addEntry(list, portEntry(port));
    }
    widenDropList(list);
}

void SettingsDialog::showChosenDevice() {
    const int chosen = chosenEntry(item(kPortId));
    // The message was posted, so the choice may have changed since; -1 or an index past the ports
    // is ignored.
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < ports_.size()) {
        setText(item(kPortId), ports_[static_cast<std::size_t>(chosen)].device);
        ::SendMessageA(item(kPortId), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
}

// A listed entry's text stands for its device; any other text is taken as it is typed.
std::string SettingsDialog::device() const {
    const std::string typed = textOf(item(kPortId));
    // With device "COM3" and description "USB Serial", the text "COM3 - USB Serial" gives "COM3".
    // The text must match exactly, case included.
    for (const SystemPort& port : ports_) {
        if (typed == portEntry(port)) {
            return port.device;
        }
    }
    return typed;
}

template <typename Entries>
std::string SettingsDialog::chosenOf(WORD id, const Entries& entries,
                                     const std::string& given) const {
    const int chosen = chosenEntry(item(id));
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= entries.size()) {
        return given;
    }
    return std::string(entries[static_cast<std::size_t>(chosen)]);
}

std::string SettingsDialog::profile() const {
    const int chosen = chosenEntry(item(kProfileId));
    // The bound is > and not >=, because the list has one entry more than profiles_: with two
    // profiles, entries 0 to 2 are valid.
    if (chosen < 0 || static_cast<std::size_t>(chosen) > profiles_.size()) {
        return current_.profile;
    }
    return chosen == 0 ? std::string() : profiles_[static_cast<std::size_t>(chosen) - 1];
}

// Typed fields are passed on unchecked; the session judges them and answers with a text.
SettingsChoice SettingsDialog::choice() const {
    SettingsChoice chosen;
    chosen.device = device();
    chosen.rate = textOf(item(kRateId));
    chosen.parity = chosenOf(kParityId, texts::kParities, current_.parity);
    chosen.dataBits = chosenOf(kDataBitsId, texts::kDataBitsChoices, current_.dataBits);
    chosen.stopBits = chosenOf(kStopBitsId, texts::kStopBitsChoices, current_.stopBits);
    chosen.profile = profile();
    chosen.live = isChecked(item(kLiveId));
    chosen.stableOnly = isChecked(item(kStableOnlyId));
    chosen.dashAfter = textOf(item(kDashAfterId));
    chosen.log = textOf(item(kLogId));
    chosen.serve = textOf(item(kServeId));
    chosen.allowOrigin = textOf(item(kAllowOriginId));
    return chosen;
}

// A refusal leaves the dialog open with its values, so they can be corrected. Only a save that
// went through sets saved_, which keeps run() from cancelling the session.
void SettingsDialog::save() {
    const std::string refusal = session_.save(choice());
    if (!refusal.empty()) {
        showStatus(refusal);
        return;
    }
    saved_ = true;
    ::EndDialog(dialog_, IDOK);
}

void SettingsDialog::showStatus(const std::string& text) {
    setText(item(kStatusId), text);
}

// Deliveries wait for the pane's next batch; a batch longer than the pane keeps only its end.
void SettingsDialog::showSample(std::string_view bytes) {
    if (dialog_ == nullptr) {
        return;
    }
    pendingSample_.push_back(texts::sampleLine(bytes));
    if (pendingSample_.size() > static_cast<std::size_t>(kSampleLines)) {
        pendingSample_.pop_front();
    }
    // The first waiting line starts the timer and later ones do not restart it, so a steady stream
    // cannot put the batch off beyond about 200 ms.
    if (!sampleTimer_) {
        sampleTimer_ = ::SetTimer(dialog_, kSampleTimerId, kSampleBatchMs, nullptr) != 0;
        if (!sampleTimer_) {
            showPendingSample();  // no timer left: one line at a time
        }
    }
}

// Appends the waiting lines at the end, drops the oldest once the pane holds more than its
// slack beyond the bound, and shows the end.
void SettingsDialog::showPendingSample() {
    // Stopped after each batch, so no timer runs while the scale is silent; the next delivery
    // starts it again.
    if (sampleTimer_) {
        ::KillTimer(dialog_, kSampleTimerId);
        sampleTimer_ = false;
    }
    std::string lines;
    for (const std::string& line : pendingSample_) {
        lines += line + "\r\n";
    }
    pendingSample_.clear();
    const HWND pane = item(kSampleId);
    // An empty selection at the very end turns the replacement into an append. FALSE keeps it out
    // of the undo buffer.
    const auto end = static_cast<WPARAM>(::GetWindowTextLengthA(pane));
    ::SendMessageA(pane, EM_SETSEL, end, static_cast<LPARAM>(end));
    ::SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(lines.c_str()));
    // The text ends with a line break, after which the control counts one empty line.
    const auto shown = static_cast<int>(::SendMessageA(pane, EM_GETLINECOUNT, 0, 0)) - 1;
    // Cutting makes the control lay out its text again, so the slack lets several batches pass
    // between cuts. Were the bound 10 and the slack 5, then 16 lines would lose the first 6 and
    // keep 10.
    if (shown > kSampleLines + kSampleSlack) {
        // The index of the first character of the first line to keep, so the selection from 0
        // covers whole lines only.
        const LRESULT cut = ::SendMessageA(pane, EM_LINEINDEX, shown - kSampleLines, 0);
        ::SendMessageA(pane, EM_SETSEL, 0, cut);
        ::SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        const auto kept = static_cast<WPARAM>(::GetWindowTextLengthA(pane));
        ::SendMessageA(pane, EM_SETSEL, kept, static_cast<LPARAM>(kept));
    }
    ::SendMessageA(pane, EM_SCROLLCARET, 0, 0);
}

// Hands the session an empty function in place of the one that holds this object's address. A
// second call does nothing, because the flag is cleared first.
void SettingsDialog::stopWatching() {
    if (watching_) {
        watching_ = false;
        session_.watchBytes({});
    }
}

}  // namespace

// Blocks until the dialog has closed, so the object can live on the stack.
bool runSettingsDialog(HWND owner, SettingsSession& session) {
    SettingsDialog dialog(session);
    return dialog.run(owner);
}

}  // namespace tolvek
