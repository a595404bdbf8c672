/*
 * Computes the settings dialog's template from a few constants, all in dialog units.
 * settingsDialogTemplate() works out the vertical positions from top to bottom, then adds the
 * controls group by group, with the helpers placing each group's contents relative to the top they
 * are given. The order of the add() calls matters as much as the coordinates, since it decides how
 * the keyboard moves through the dialog. The ids given here are the ones by which the dialog's
 * code later reaches its controls.
 */
#include "ui/win32/settings_dialog_layout_win32.h"

#include "app/settings_dialog_texts.h"

namespace tolvek {
namespace {

namespace texts = settings_dialog;

constexpr WORD kLabelId = 0xFFFF;  // labels and group boxes are never asked for

// DS_CENTER places the dialog, so the template can leave its position at 0, 0.
constexpr DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
// With a group starting at each such control, the arrow keys do not wander from one control to the
// next; Tab does the moving.
constexpr DWORD kFocusable = WS_TABSTOP | WS_GROUP;
constexpr DWORD kLabelStyle = SS_LEFT | WS_GROUP;
constexpr DWORD kEditStyle = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | kFocusable;
// Neither list style has CBS_SORT. The control must not reorder its entries, because the dialog's
// code uses an entry's index to find the port, profile or value it stands for.
constexpr DWORD kTypedListStyle = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | kFocusable;
constexpr DWORD kChosenListStyle = CBS_DROPDOWNLIST | WS_VSCROLL | kFocusable;
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | kFocusable;
constexpr DWORD kCheckStyle = BS_AUTOCHECKBOX | kFocusable;
constexpr DWORD kGroupStyle = BS_GROUPBOX | WS_GROUP;

// Sizes in dialog units.
constexpr short kDialogWidth = 480;
constexpr short kMargin = 7;
constexpr short kNotesHeight = 32;
// Both columns end their last row at top + 118, which leaves 8 units above the frame's lower edge.
// A further row in either group needs a greater height here.
constexpr short kGroupHeight = 126;
constexpr short kColumnGap = 7;
// (480 - 14 - 7) / 2 is 229 after the division drops its half, so the columns span 7 to 236 and
// 243 to 472, one unit short of the right margin.
constexpr short kColumnWidth = (kDialogWidth - 2 * kMargin - kColumnGap) / 2;
constexpr short kRowHeight = 12;  // an edit or a closed list
constexpr short kLabelHeight = 8;
// Centres the label on a row: 2 above, 8 of label and 2 below make the 12 of kRowHeight.
constexpr short kLabelDrop = 2;     // a label's top below its control's
constexpr short kListHeight = 120;  // a list with its drop-down part
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kStatusHeight = 24;  // three lines
// The contents need 12 + 84 + 4 + 14 = 114 units: the caption's space, the pane, a gap and the
// button. Raise this together with kSampleHeight.
constexpr short kSampleGroupHeight = 120;
constexpr short kSampleHeight = 84;

// A label left of its control, on the control's row.
void addLabelled(DialogTemplate& dialog, std::string_view label, short labelX, short labelWidth,
                 DialogControl control) {
    // A sum of shorts is an int, which braces do not narrow to short unless it is a constant that
    // fits; hence the casts here and below wherever a position depends on a parameter.
    dialog.add(DialogControl{
        ControlClass::Static,
        label,
        kLabelId,
        kLabelStyle,
        {labelX, static_cast<short>(control.bounds.y + kLabelDrop), labelWidth, kLabelHeight}});
    dialog.add(control);
}

// The port's group: device (typed or listed) with Refresh, rate, parity, data bits, stop bits
// and the trial of them.
void addPortGroup(DialogTemplate& dialog, short top) {
    constexpr short left = kMargin;
    constexpr short labelX = left + kMargin;
    constexpr short labelWidth = 50;
    constexpr short controlX = labelX + labelWidth + 2;
    // Right-aligned inside the frame: 7 + 229 - 7 - 50 = 179. The port's list starts at 66 and
    // stops 4 units before the button, so it is 109 wide.
    constexpr short refreshX = left + kColumnWidth - kMargin - kButtonWidth;
    constexpr short valueWidth = 70;
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kPortGroup,
                             kLabelId,
                             kGroupStyle,
                             {left, top, kColumnWidth, kGroupHeight}});
    // Rows are 18 units apart, starting below the group's caption: row(0) is top + 12 and row(4)
    // is top + 84.
    const auto row = [top](int index) { return static_cast<short>(top + 12 + 18 * index); };
    addLabelled(dialog, texts::kPort, labelX, labelWidth,
                {ControlClass::ComboBox,
                 "",
                 kPortId,
                 kTypedListStyle,
                 {controlX, row(0), static_cast<short>(refreshX - 4 - controlX), kListHeight}});
    // The button is 2 units taller than a row, so starting 1 unit higher centres it on the port's
    // row.
    dialog.add(
        DialogControl{ControlClass::Button,
                      texts::kRefresh,
                      kRefreshId,
                      kButtonStyle,
                      {refreshX, static_cast<short>(row(0) - 1), kButtonWidth, kButtonHeight}});
    addLabelled(dialog, texts::kRate, labelX, labelWidth,
                {ControlClass::ComboBox,
                 "",
                 kRateId,
                 kTypedListStyle,
                 {controlX, row(1), valueWidth, kListHeight}});
    addLabelled(dialog, texts::kParity, labelX, labelWidth,
                {ControlClass::ComboBox,
                 "",
                 kParityId,
                 kChosenListStyle,
                 {controlX, row(2), valueWidth, kListHeight}});
    addLabelled(dialog, texts::kDataBits, labelX, labelWidth,
                {ControlClass::ComboBox,
                 "",
                 kDataBitsId,
                 kChosenListStyle,
                 {controlX, row(3), valueWidth, kListHeight}});
    addLabelled(dialog, texts::kStopBits, labelX, labelWidth,
                {ControlClass::ComboBox,
                 "",
                 kStopBitsId,
                 kChosenListStyle,
                 {controlX, row(4), valueWidth, kListHeight}});
    // row(5) + 2 is top + 104, so the button ends at top + 118.
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kTryPort,
                             kTryPortId,
                             kButtonStyle,
                             {controlX, static_cast<short>(row(5) + 2), 60, kButtonHeight}});
}

// Publishing's group: the scale profile, live and stable-only, and the four typed values.
void addPublishGroup(DialogTemplate& dialog, short top) {
    constexpr short left = kMargin + kColumnWidth + kColumnGap;
    constexpr short labelX = left + kMargin;
    constexpr short labelWidth = 104;
    constexpr short controlX = labelX + labelWidth + 2;
    // What the long labels leave of the column: controls start at 250 + 104 + 2 = 356 and are 472
    // - 7 - 356 = 109 wide.
    constexpr short controlWidth = left + kColumnWidth - kMargin - controlX;
    constexpr short checkWidth = kColumnWidth - 2 * kMargin;
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kPublishGroup,
                             kLabelId,
                             kGroupStyle,
                             {left, top, kColumnWidth, kGroupHeight}});
    addLabelled(dialog, texts::kProfile, labelX, labelWidth,
                {ControlClass::ComboBox,
                 "",
                 kProfileId,
                 kChosenListStyle,
                 {controlX, static_cast<short>(top + 12), controlWidth, kListHeight}});
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kLive,
                             kLiveId,
                             kCheckStyle,
                             {labelX, static_cast<short>(top + 30), checkWidth, 10}});
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kStableOnly,
                             kStableOnlyId,
                             kCheckStyle,
                             {labelX, static_cast<short>(top + 44), checkWidth, 10}});
    // The table's order is both the order on screen and the tab order.
    const struct {
        std::string_view label;
        WORD id;
    } edits[] = {
        {texts::kDashAfter, kDashAfterId},
        {texts::kLog, kLogId},
        {texts::kServe, kServeId},
        {texts::kAllowOrigin, kAllowOriginId},
    };
    // The edits stand at top + 58, 74, 90 and 106, and the last one ends at top + 118. A fifth
    // would run over the frame.
    short y = top + 58;
    for (const auto& edit : edits) {
        addLabelled(
            dialog, edit.label, labelX, labelWidth,
            {ControlClass::Edit, "", edit.id, kEditStyle, {controlX, y, controlWidth, kRowHeight}});
        y += 16;
    }
}

// What the scale sends, in a fixed-pitch pane that scrolls both ways, and "Send request".
void addSampleGroup(DialogTemplate& dialog, short top) {
    constexpr short width = kDialogWidth - 2 * kMargin;
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kSampleGroup,
                             kLabelId,
                             kGroupStyle,
                             {kMargin, top, width, kSampleGroupHeight}});
    // ES_AUTOHSCROLL keeps the pane from wrapping long lines. The dialog's code counts the
    // control's lines to trim old ones, and wrapped lines would upset that count.
    dialog.add(DialogControl{ControlClass::Edit,
                             "",
                             kSampleId,
                             ES_LEFT | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                 ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER | kFocusable,
                             {2 * kMargin, static_cast<short>(top + 12),
                              static_cast<short>(width - 2 * kMargin), kSampleHeight}});
    dialog.add(DialogControl{
        ControlClass::Button,
        texts::kSendRequest,
        kSendRequestId,
        kButtonStyle,
        {2 * kMargin, static_cast<short>(top + 12 + kSampleHeight + 4), 70, kButtonHeight}});
}

}  // namespace

DialogTemplate settingsDialogTemplate(bool withNotes, bool ownerless) {
    // The notes push everything below them down by 38 units: top is 45 with them and 7 without.
    const short top = withNotes ? kMargin + kNotesHeight + 6 : kMargin;
    const short statusTop = top + kGroupHeight + 6;
    const short sampleTop = statusTop + kStatusHeight + 4;
    const short buttonsTop = sampleTop + kSampleGroupHeight + 8;
    // Without notes the status line is at 139, the sample group at 167 and the buttons at 295,
    // which gives a height of 316; with notes it is 354.
    const short height = buttonsTop + kButtonHeight + kMargin;
    DialogTemplate dialog(kDialogStyle, ownerless ? WS_EX_APPWINDOW : 0,
                          {0, 0, kDialogWidth, height}, texts::kTitle, 8, "MS Shell Dlg");
    if (withNotes) {
        // The notes have no WS_TABSTOP although they come first, so that the first focus passes
        // them by and lands on the port.
        dialog.add(DialogControl{ControlClass::Edit,
                                 "",
                                 kNotesId,
                                 ES_LEFT | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER,
                                 {kMargin, kMargin, kDialogWidth - 2 * kMargin, kNotesHeight}});
    }
    addPortGroup(dialog, top);
    addPublishGroup(dialog, top);
    // SS_NOPREFIX shows an ampersand in a message as it is instead of underlining the character
    // after it.
    dialog.add(DialogControl{ControlClass::Static,
                             "",
                             kStatusId,
                             SS_LEFT | SS_NOPREFIX,
                             {kMargin, statusTop, kDialogWidth - 2 * kMargin, kStatusHeight}});
    addSampleGroup(dialog, sampleTop);
    // Cancel is placed from the right edge, at 423, and OK from Cancel, at 423 - 4 - 50 = 369.
    constexpr short cancelX = kDialogWidth - kMargin - kButtonWidth;
    dialog.add(
        DialogControl{ControlClass::Button,
                      texts::kOk,
                      IDOK,
                      BS_DEFPUSHBUTTON | kFocusable,
                      {cancelX - 4 - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight}});
    dialog.add(DialogControl{ControlClass::Button,
                             texts::kCancel,
                             IDCANCEL,
                             kButtonStyle,
                             {cancelX, buttonsTop, kButtonWidth, kButtonHeight}});
    return dialog;
}

}  // namespace tolvek
