// What the window system needs of the named mutexes: where this user's
// private files live, and whether this process owns a mutex now.  Internal
// to platform/linux.
#pragma once

#include <string>

#include "platform/api/win_api.h"

namespace platform {

// The user's private folder: $XDG_RUNTIME_DIR when it is a folder of ours
// that nobody else may enter, else /tmp/odelix-UID, made so when missing;
// when another user or a link holds that name, odelix in the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache), made so too.  Passing over a
// usual place is said once in a line on standard error.  Empty, with the
// last error set, when none is safe to use.
std::string UserRuntimeFolder();
// The X display this process shows on ($DISPLAY), fit to be part of a file
// name; "none" without one.
std::string DisplayNamePart();
// True while this process owns a named mutex.
bool OwnsNamedMutex();
// Forgets a mutex whose handle is being closed; any other handle is let be.
void ForgetNamedMutex(HANDLE handle);

} // namespace platform
