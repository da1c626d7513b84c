// The Windows headers, and over them the few services of our own layer
// that keep the system's names (platform/api/win_api.h says which).
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#include <windowsx.h>

#include "platform/api/windows/class_background.h"
#include "platform/api/windows/utf8_services.h"
