/*
 * Ties window-system handles to C++ scopes. Two move-only owners hold a window or a GDI object,
 * with null for empty, and WindowDc borrows a device context with an object selected into it. That
 * object must outlive the WindowDc, because a GDI object must not be deleted while a context has
 * it selected.
 */
#pragma once
// Owns a window or a GDI object (font, brush) and destroys it once.

#include <utility>

#include "platform/win32/windows_api_win32.h"

namespace tolvek {

// DestroyWindow works only on the thread that created the window, so the owner must be reset,
// assigned to or destroyed on that thread.
class UniqueWindow {
  public:
    UniqueWindow() = default;
    explicit UniqueWindow(HWND window) : window_(window) {}
    ~UniqueWindow() { reset(); }
    UniqueWindow(UniqueWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
    UniqueWindow& operator=(UniqueWindow&& other) noexcept {
        // A move onto itself must not reach reset(), which would destroy the window.
        if (this != &other) {
            reset();
            window_ = std::exchange(other.window_, nullptr);
        }
        return *this;
    }
    UniqueWindow(const UniqueWindow&) = delete;
    UniqueWindow& operator=(const UniqueWindow&) = delete;

    HWND get() const { return window_; }
    // The member becomes null before DestroyWindow runs. That call sends messages to the window
    // procedure, and code reached from there sees get() as null and cannot destroy the window a
    // second time.
    void reset() {
        if (window_ != nullptr) {
            ::DestroyWindow(std::exchange(window_, nullptr));
        }
    }

  private:
    HWND window_ = nullptr;
};

class UniqueGdiObject {
  public:
    UniqueGdiObject() = default;
    explicit UniqueGdiObject(HGDIOBJ object) : object_(object) {}
    ~UniqueGdiObject() { reset(); }
    UniqueGdiObject(UniqueGdiObject&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)) {}
    UniqueGdiObject& operator=(UniqueGdiObject&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    UniqueGdiObject(const UniqueGdiObject&) = delete;
    UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;

    HGDIOBJ get() const { return object_; }
    // The cast does not check the kind of object: call this only on an owner that was given a
    // font.
    HFONT font() const { return static_cast<HFONT>(object_); }
    void reset() {
        if (object_ != nullptr) {
            ::DeleteObject(std::exchange(object_, nullptr));
        }
    }

  private:
    HGDIOBJ object_ = nullptr;
};

// A window's device context for measuring and drawing outside WM_PAINT, with one object
// selected into it for as long as it lives.
class WindowDc {
  public:
    // Members are initialised in the order they are declared, so dc_ must stay declared before
    // previous_: the selection needs the context.
    WindowDc(HWND window, HGDIOBJ selected)
        : window_(window), dc_(::GetDC(window)), previous_(::SelectObject(dc_, selected)) {}
    // The earlier object goes back in first, so the context is released as it came and the
    // selected object is free for its owner to delete.
    ~WindowDc() {
        ::SelectObject(dc_, previous_);
        ::ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC get() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace tolvek
