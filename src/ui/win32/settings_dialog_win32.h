#pragma once
// The settings dialog on Win32: a modal dialog built in memory (settings_dialog_layout_win32.h)
// over a SettingsSession, run by the system's dialog loop as the message dialog is, so that
// the program's ticks and waits on handles go on while it is open (they come as posted
// messages, which any loop dispatches).
//
// It opens with the session's current choice: the port's device typed even when the system
// does not list it, the rate typed, parity, data bits and stop bits chosen from their lists (a
// parity given by its initial matches too), the profile chosen ("(frames as they come)" for
// none), the check boxes and the typed values. The port's list holds the system's ports as
// "device - description"; a chosen one leaves its device alone in the box, and typed text is
// taken as it is. "Refresh" lists the ports again and keeps what is typed. A value the lists
// do not know stays as the session gave it unless the user chooses another.
//
// "Test port" tries the choice and shows the answer in the status line. The sample pane shows
// one line per delivery of the port's bytes (settings_dialog::sampleLine), the last 200 to 250,
// shown in batches at most five times a second, from the moment the dialog opens until it
// closes; "Send request" is offered when the profile has
// a request and the port is shared. When another copy holds the port the pane says so.
//
// OK saves: the dialog closes once the session took it and shows why otherwise. Cancel, Esc,
// the close box and an end of the loop without an answer cancel the session.
//
// runSettingsDialog  shows the dialog owned by `owner` (null: none) until it closes; true when
//                    it was saved. The watch on the port's bytes stops on every way out. A
//                    Failure naming the call when the dialog cannot be made; what the session
//                    throws comes out once the dialog has closed.

#include "app/settings_session.h"
#include "platform/win32/windows_api_win32.h"

namespace tolvek {

// How many of the latest deliveries the sample pane keeps at least, and how many more it may
// hold before it drops the oldest (dropping costs a layout of the whole text).
inline constexpr int kSampleLines = 200;
inline constexpr int kSampleSlack = 50;

bool runSettingsDialog(HWND owner, SettingsSession& session);

}  // namespace tolvek
