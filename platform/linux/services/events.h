// What the window system needs of the events CreateEvent makes: each is an
// eventfd, readable while it is set.
#pragma once

#include "platform/api/win_api.h"

// The descriptor to poll for the event's being set.
int EventDescriptor(HANDLE event);
