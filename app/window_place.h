// Where the main window opens: at its stored place while it can be reached
// there, else on the work area of the monitor nearest to that place.
#pragma once

#include "platform/api/win_api.h"

// The window is dragged by any point of it: it can be reached while a
// piece of it this many pixels wide and high (about a title bar's height)
// lies on a monitor's work area, or all of it where it is smaller.
inline constexpr int kReachablePiece = 24;

// The place for a window of this size stored at (x, y): that place while
// the window can be reached there; else the place nearest to it at which
// the whole window lies on the nearest monitor's work area (its top left
// corner on it where the window is larger); (x, y) when the system tells
// of no monitor.
POINT ReachablePlace(int x, int y, int width, int height);
