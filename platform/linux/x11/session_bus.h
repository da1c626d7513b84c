// The D-Bus session bus SDL connects to when it starts (for input methods
// and the screen saver).  Without one, libdbus would autolaunch a bus
// through dbus-launch, and that bus and its dbus-launch outlive the window:
// a program that ran once would leave two processes of the user's behind.
#pragma once

#include <optional>
#include <string>

namespace platform::sdl {

// While one lives, a process without a session bus (no usable
// DBUS_SESSION_BUS_ADDRESS and no $XDG_RUNTIME_DIR/bus of the user's) has
// an address that names no transport, so that a connection fails at once
// instead of launching a bus; the address it found is put back after.
// SDL tries its bus once, in SDL_Init, and not again after a failure, so
// one around SDL_Init is enough.  A user's bus is left alone.
class NoBusAutolaunch {
public:
    NoBusAutolaunch();
    ~NoBusAutolaunch();
    NoBusAutolaunch(const NoBusAutolaunch&) = delete;
    NoBusAutolaunch& operator=(const NoBusAutolaunch&) = delete;

private:
    bool replaced_ = false;
    // The value found (an empty one reads as none to libdbus), if any.
    std::optional<std::string> previous_;
};

} // namespace platform::sdl
