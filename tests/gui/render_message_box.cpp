// Renders the message box a drop with one refused file brings up, in the
// language of the user's profile, into a PNG file.
#include <iostream>

#include "app/program_entry.h"
#include "app/window_mode.h"
#include "records/app_state.h"
#include "tests/support/headless_display.h"
#include "ui/text_table.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: odelix_render_message_box OUT.png\n";
        return 2;
    }
    platform::headless::Use();
    AppState state;
    ReadSystemVersion(state);
    if (!StartWindowMode(state)) {
        std::cerr << "odelix_render_message_box: cannot open the main window\n";
        return 1;
    }
    // The box is drawn, then its button; once both are shown, Enter
    // closes it.  The last picture is kept.
    platform::headless::Picture box;
    int presents = 0;
    platform::headless::OnPresent([&](HWND topLevel, const platform::headless::Picture& picture) {
        if (topLevel == state.mainWindow)
            return;
        box = picture;
        if (++presents == 2)
            platform::headless::PressKey(VK_RETURN);
    });
    const std::string& caption = Text(state, TextRow::AppTitle);
    MessageBox(state.mainWindow, RefusalMessage(state, 1).c_str(), caption.c_str(), MB_OK);
    platform::headless::OnPresent(nullptr);
    const bool written = !box.pixels.empty() && platform::headless::WritePng(box, argv[1]);
    state.exitRequested = kFlagOn;
    DestroyWindow(state.mainWindow);
    return written ? 0 : 1;
}
