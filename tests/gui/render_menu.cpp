// Renders the main window's pop-up menu as it opens on a right click, with
// the settings of the user's profile and nothing highlighted, into a PNG
// file: the picture the desktop must show.
#include <iostream>

#include "app/program_entry.h"
#include "app/window_mode.h"
#include "records/app_state.h"
#include "tests/support/headless_display.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: odelix_render_menu OUT.png\n";
        return 2;
    }
    platform::headless::Use();
    AppState state;
    ReadSystemVersion(state);
    if (!StartWindowMode(state)) {
        std::cerr << "odelix_render_menu: cannot open the window\n";
        return 1;
    }
    platform::headless::Picture menu;
    platform::headless::OnPresent([&](HWND window, const platform::headless::Picture& picture) {
        if (window != state.mainWindow)
            menu = picture;
    });
    RECT place {};
    GetWindowRect(state.mainWindow, &place);
    platform::headless::Click(place.left + 150, place.top + 60, true);
    platform::headless::PressKey(VK_ESCAPE);
    MSG message {};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    platform::headless::OnPresent(nullptr);
    // The picture is all this tool is for: the profile stays as it was.
    state.exitRequested = kFlagOn;
    DestroyWindow(state.mainWindow);
    return !menu.pixels.empty() && platform::headless::WritePng(menu, argv[1]) ? 0 : 1;
}
