// The files of one drop: converted one by one, the outcome shown on the
// face, refusals and failures reported in message boxes.
#pragma once

#include <string>
#include <vector>

#include "core/app_state.h"

void RunDropBatch(AppState& state, HDROP drop);

// The same for files named otherwise (odelix --window FILE...), in order.
void RunFileBatch(AppState& state, const std::vector<std::string>& names);
