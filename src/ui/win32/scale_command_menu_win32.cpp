/*
 * Turns the set of offered scale commands into menu entries and shortcut keys, and turns a command
 * id back into its command. Menu entries and keys carry the same ids, so one lookup serves both.
 */
#include "ui/win32/scale_command_menu_win32.h"

#include "ui/win32/window_class_win32.h"

namespace tolvek {

// An id whose command is not offered counts as unknown: with only zero offered, 0x7101 gives
// nullopt.
std::optional<ScaleCommand> OfferedCommands::commandOf(UINT id) const {
    if (id == kTareCommandId && tare) {
        return ScaleCommand::Tare;
    }
    if (id == kZeroCommandId && zero) {
        return ScaleCommand::Zero;
    }
    return std::nullopt;
}

UniqueMenu newPopupMenu() {
    UniqueMenu menu(::CreatePopupMenu());
    if (menu.get() == nullptr) {
        throw failureOf("CreatePopupMenu", ::GetLastError());
    }
    return menu;
}

// The text after the tab is only shown; the keys work through scaleCommandKeys().
void appendScaleCommands(HMENU menu, OfferedCommands offered) {
    if (offered.tare && !::AppendMenuA(menu, MF_STRING, kTareCommandId, "Tare\tCtrl+T")) {
        throw failureOf("AppendMenuA", ::GetLastError());
    }
    if (offered.zero && !::AppendMenuA(menu, MF_STRING, kZeroCommandId, "Zero\tCtrl+0")) {
        throw failureOf("AppendMenuA", ::GetLastError());
    }
}

void appendSeparator(HMENU menu) {
    if (!::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr)) {
        throw failureOf("AppendMenuA", ::GetLastError());
    }
}

std::vector<ACCEL> scaleCommandKeys(OfferedCommands offered) {
    std::vector<ACCEL> keys;
    if (offered.tare) {
        keys.push_back(ACCEL{FVIRTKEY | FCONTROL, 'T', kTareCommandId});
    }
    if (offered.zero) {
        keys.push_back(ACCEL{FVIRTKEY | FCONTROL, '0', kZeroCommandId});
        // The keypad's 0 has a virtual key code of its own, so it needs a second entry.
        keys.push_back(ACCEL{FVIRTKEY | FCONTROL, VK_NUMPAD0, kZeroCommandId});
    }
    return keys;
}

}  // namespace tolvek
