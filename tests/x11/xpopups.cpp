// odelix_xpopups: prints the id of every shown override-redirect window
// (menus, tooltips: the windows no window manager frames), one a line, in
// hex as xwininfo writes them.
//
// Exit status: 0, or 2 without a display.
#include <X11/Xlib.h>

#include <iostream>

#include "x11_tools.h"

using namespace x11;

int main()
{
    try {
        const DisplayPtr display = OpenDisplay(false);
        for (const Window window : ShownOverrideRedirectWindows(display.get()))
            std::cout << std::hex << "0x" << window << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "odelix_xpopups: " << error.what() << '\n';
        return 2;
    }
}
