// The whole-number scale at which the window system shows its 96-DPI
// windows: each frame pixel an s-by-s block of the screen.  Internal to
// platform/.
#pragma once

#include <string_view>

namespace platform {

// The most a screen's DPI makes of the scale, and the most ODELIX_SCALE asks.
inline constexpr int kMostScreenScale = 8;
inline constexpr int kMostAskedScale = 4;

// The scale of a screen of `dpi` dots an inch: the nearest whole number to
// dpi / 96 (1.5 rounds up), at least 1.
int WholeScale(double dpi);
// What ODELIX_SCALE asks for: 1 to 4; 0 when it is unset or names none of them.
int AskedScale(const char* value);
// The value of `Xft.dpi` in the text of the X resources (the root window's
// RESOURCE_MANAGER); 0 when it is not there or not a number.
double XftDpi(std::string_view resources);
// What GDK_SCALE says: a whole number of at least 1; 0 when it says none.
int GdkScale(const char* value);
// The display's own scale: from its Xft.dpi (0 when the resources set
// none), else from GDK_SCALE, else 1: Xft.dpi speaks for the screen,
// GDK_SCALE only for GTK's programs.
int DisplayScale(double xftDpi, const char* gdkScale);

// The scale the window system shows its windows at, fixed when the display
// is opened: ODELIX_SCALE when it names one, else the display's.
int WindowScale();
// A screen distance of frame pixels, and frame pixels of a screen distance
// (rounded down, also below zero).
inline int ToScreen(int frame)
{
    return frame * WindowScale();
}
inline int ToFrame(int screen)
{
    const int scale = WindowScale();
    return screen >= 0 ? screen / scale : -((-screen + scale - 1) / scale);
}

} // namespace platform
