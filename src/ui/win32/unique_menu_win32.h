/*
 * Two move-only owners of the same shape, one for menus and one for accelerator tables. Null means
 * empty, and a move hands the handle over and empties the source, so a single owner is left to
 * destroy it. get() lends the handle without giving it up.
 */
#pragma once
// Owns a menu or an accelerator table and destroys it once.

#include <utility>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

// Destroying a menu takes its submenus with it, so a popup attached to an owned menu needs no
// owner of its own.
class UniqueMenu {
  public:
    UniqueMenu() = default;
    explicit UniqueMenu(HMENU menu) : menu_(menu) {}
    ~UniqueMenu() { reset(); }
    UniqueMenu(UniqueMenu&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}
    UniqueMenu& operator=(UniqueMenu&& other) noexcept {
        // Without this test a move onto itself would destroy the handle it is meant to keep.
        if (this != &other) {
            reset();
            menu_ = std::exchange(other.menu_, nullptr);
        }
        return *this;
    }
    UniqueMenu(const UniqueMenu&) = delete;
    UniqueMenu& operator=(const UniqueMenu&) = delete;

    HMENU get() const { return menu_; }
    void reset() {
        // The member is emptied as the handle is passed on, so a later reset or the destructor
        // finds null and does nothing.
        if (menu_ != nullptr) {
            ::DestroyMenu(std::exchange(menu_, nullptr));
        }
    }

  private:
    HMENU menu_ = nullptr;
};

// setShortcutKeys stores just the handle, so this owner must outlive the table's use as a window's
// shortcuts.
class UniqueAccelerators {
  public:
    UniqueAccelerators() = default;
    explicit UniqueAccelerators(HACCEL table) : table_(table) {}
    ~UniqueAccelerators() { reset(); }
    UniqueAccelerators(UniqueAccelerators&& other) noexcept
        : table_(std::exchange(other.table_, nullptr)) {}
    UniqueAccelerators& operator=(UniqueAccelerators&& other) noexcept {
        if (this != &other) {
            reset();
            table_ = std::exchange(other.table_, nullptr);
        }
        return *this;
    }
    UniqueAccelerators(const UniqueAccelerators&) = delete;
    UniqueAccelerators& operator=(const UniqueAccelerators&) = delete;

    HACCEL get() const { return table_; }
    void reset() {
        if (table_ != nullptr) {
            ::DestroyAcceleratorTable(std::exchange(table_, nullptr));
        }
    }

  private:
    HACCEL table_ = nullptr;
};

}  // namespace tolvek
