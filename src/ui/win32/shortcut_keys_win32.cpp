/*
 * Keeps a window's accelerator table as a property of the window itself, so the message loop needs
 * no list of windows: from a key message it climbs to the root window, reads the property and lets
 * the system match the key.
 */
#include "ui/win32/shortcut_keys_win32.h"

#include "ui/win32/window_class_win32.h"

namespace tolvek {
namespace {

// The window property that holds a top-level window's shortcut table.
constexpr char kShortcutKeysProperty[] = "Tolvek1sShortcutKeys";

}  // namespace

UniqueAccelerators shortcutTable(std::vector<ACCEL> keys) {
    UniqueAccelerators table(::CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size())));
    // An empty list of keys ends here too, as the system makes no table without entries.
    if (table.get() == nullptr) {
        throw failureOf("CreateAcceleratorTableA", ::GetLastError());
    }
    return table;
}

void setShortcutKeys(HWND window, HACCEL keys) {
    if (keys == nullptr) {
        ::RemovePropA(window, kShortcutKeysProperty);
    } else if (!::SetPropA(window, kShortcutKeysProperty, keys)) {
        throw failureOf("SetPropA", ::GetLastError());
    }
}

bool translateShortcutKey(MSG& message) {
    // Messages posted to the thread have no window to climb from. WM_SYSKEYDOWN brings the keys
    // pressed with Alt.
    if (message.hwnd == nullptr ||
        (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)) {
        return false;
    }
    const HWND topLevel = ::GetAncestor(message.hwnd, GA_ROOT);
    const auto keys = static_cast<HACCEL>(::GetPropA(topLevel, kShortcutKeysProperty));
    return keys != nullptr && ::TranslateAcceleratorA(topLevel, keys, &message) != 0;
}

}  // namespace tolvek
