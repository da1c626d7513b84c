// The Windows headers, and over them the few services of our own layer
// that keep the system's names (platform/api/win_api.h says which).
#pragma once

// windows.h first: shellapi.h builds on its types.
#include <windows.h>

#include <shellapi.h>
#include <windowsx.h>

#include "platform/api/windows/class_background.h"
#include "platform/api/windows/utf8_services.h"
