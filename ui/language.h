// Switching the language of the face (and of the texts that follow it).
#pragma once

#include <cstdint>

#include "records/app_state.h"

void SetLanguage(AppState& state, std::uint8_t newLanguage);
