// Drags over X windows that take no files (a window disabled by a modal
// box, a box, a menu): such windows name a window of our own as their XDND
// proxy, which tells each drag source that the drop is not accepted.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// Makes window (on SDL's connection to the display) refuse drops, or take
// them again.
void RefuseDrops(::Display* sdlDisplay, Window window, bool refuse);
// Answers a drag message sent to a refusing window itself, past its proxy;
// false when the window takes drops or the message is no drag message.
// Called from the hook on SDL's connection (x11_drop_target.cpp), it makes
// no request on that connection.
bool AnswerRefusedDrag(const XClientMessageEvent& message);
// Forgets a window that refused drops and is gone.
void ForgetWindow(Window window);
// The connection the refusals are answered on; -1 before the first one.
int RefusalConnection();
// Answers the drag messages that have come in; never waits.
void AnswerRefusedDrags();
// Closes the connection.
void CloseDropRefusal();

} // namespace platform::x11
