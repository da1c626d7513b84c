/*
 * Sets a class value and, for the background brush, marks the window to be erased and repainted.
 */
#include "platform/api/windows/class_background.h"

ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    const ULONG_PTR previous = SetClassLongPtrA(hWnd, nIndex, dwNewLong);
    if (nIndex == GCLP_HBRBACKGROUND)
        InvalidateRect(hWnd, nullptr, TRUE);
    return previous;
}
