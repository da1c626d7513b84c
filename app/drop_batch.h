// The files of one drop: converted one by one, the outcome shown on the
// face, refusals and failures reported in message boxes.
#pragma once

#include "app/app_state.h"

void RunDropBatch(AppState& state, HDROP drop);
