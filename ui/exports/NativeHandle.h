#pragma once

#include <cstdint>

namespace sidrel::ui {

class DialogBase;

// The host's window handle, as the host passes it (`UchwytOkna`): an X11
// window id; 0 means no owner window.
struct NativeHandle {
    std::uint32_t Handle = 0;

    NativeHandle() = default;
    explicit NativeHandle(std::int32_t handle) : Handle(static_cast<std::uint32_t>(handle)) {}

    // Makes `dialog` application-modal and, when running on X11 with an
    // owner, transient for the owner window, so that the window manager
    // keeps it above the host's window. Elsewhere the owner is ignored.
    void applyTo(DialogBase& dialog) const;
};

}  // namespace sidrel::ui
