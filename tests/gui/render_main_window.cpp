// Renders the main window as the program shows it at start-up, with the
// settings of the user's profile, into a PNG file: the picture the desktop
// must show, and the README's screenshot.
#include <iostream>
#include <string>

#include "app/program_entry.h"
#include "app/window_mode.h"
#include "records/app_state.h"
#include "tests/support/headless_display.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: odelix_render_main_window OUT.png\n";
        return 2;
    }
    platform::headless::Use();
    AppState state;
    ReadSystemVersion(state);
    if (!StartWindowMode(state)) {
        std::cerr << "odelix_render_main_window: cannot open the window\n";
        return 1;
    }
    MSG message {};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    const bool written = platform::headless::WritePng(platform::headless::Shown(state.mainWindow), argv[1]);
    // The picture is all this tool is for: the profile stays as it was.
    state.exitRequested = kFlagOn;
    DestroyWindow(state.mainWindow);
    return written ? 0 : 1;
}
