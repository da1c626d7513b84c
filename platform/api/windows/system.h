// The Windows headers, and over them the few services of our own layer
// that keep the system's names (platform/api/win_api.h says which).
#pragma once

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>
#include <windowsx.h>

#include "platform/api/windows/class_background.h"
#include "platform/api/windows/utf8_services.h"
// Last: it renames some of the system's services for the program's code.
#include "platform/api/windows/scaled_windows.h"
