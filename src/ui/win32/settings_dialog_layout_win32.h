#pragma once
// The settings dialog's controls and where they stand, in dialog units of the system's dialog
// font ("MS Shell Dlg" 8), for a dialog that fits a 1024 by 768 screen: the notes (when there
// are any) across the top; the port's group on the left and publishing's on the right; the
// status line; the sample pane with "Send request"; OK and Cancel at the bottom right.
//
// The order of the controls is the tab order. Each label stands just before its control, so
// that its mnemonic focuses the control; every control that takes the focus starts a group.
// OK is the default button (Enter), Cancel has IDCANCEL (Esc).
//
// settingsDialogTemplate  the dialog, with or without the notes; without an owner the dialog
//                         gets a taskbar button of its own

#include "platform/win32/windows_api_win32.h"
#include "ui/win32/dialog_template_win32.h"

namespace tolvek {

enum SettingsControlId : WORD {
    kNotesId = 100,
    kPortId,
    kRefreshId,
    kRateId,
    kParityId,
    kDataBitsId,
    kStopBitsId,
    kTryPortId,
    kProfileId,
    kLiveId,
    kStableOnlyId,
    kDashAfterId,
    kLogId,
    kServeId,
    kAllowOriginId,
    kStatusId,
    kSampleId,
    kSendRequestId,
};

DialogTemplate settingsDialogTemplate(bool withNotes, bool ownerless);

}  // namespace tolvek
