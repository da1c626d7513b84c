/*
 * Holds one pointer for the whole process, borrowed and not owned: whoever sets it must keep the
 * record alive until it is replaced or reset to nullptr.
 */
#include "records/window_mode_state.h"

namespace {

AppState* windowModeState = nullptr;

} // namespace

AppState* WindowModeState()
{
    return windowModeState;
}

void SetWindowModeState(AppState* state)
{
    windowModeState = state;
}
