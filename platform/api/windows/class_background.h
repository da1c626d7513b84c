// SetClassLongPtr as the program relies on it: a new background brush
// shows at the window's next paint.
//
// The program gives its windows their brush after creating them visible.
// Windows erases a window as it is shown, while the class has no brush yet,
// and would not erase it again; so here a new background brush also marks
// the window for erasing, as it still is on our own window system.
#pragma once

#include <windows.h>

#undef SetClassLongPtr

ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
