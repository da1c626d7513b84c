// Renders the help window as the program opens it, in the language of the
// user's profile, into a PNG file.
#include <iostream>
#include <string>

#include "app/window_mode.h"
#include "records/app_state.h"
#include "tests/support/headless_display.h"
#include "ui/help_window.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: odelix_render_help_window OUT.png\n";
        return 2;
    }
    platform::headless::Use();
    AppState state;
    if (!StartWindowMode(state)) {
        std::cerr << "odelix_render_help_window: cannot open the main window\n";
        return 1;
    }
    OpenHelpWindow(state);
    if (!state.helpWindowOpen) {
        std::cerr << "odelix_render_help_window: cannot open the help window\n";
        DestroyWindow(state.mainWindow);
        return 1;
    }
    MSG message {};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    const bool written = platform::headless::WritePng(platform::headless::Shown(state.helpWindow), argv[1]);
    // The picture is all this tool is for: the profile stays as it was.
    CloseHelpWindow(state);
    state.exitRequested = kFlagOn;
    DestroyWindow(state.mainWindow);
    return written ? 0 : 1;
}
