// Files dropped on the program's X windows, taken the XDND way on a
// connection of its own: the list of names is read whole, also when the
// drag source hands it over in pieces (an INCR transfer, which GTK file
// managers use for lists over 256 KiB and SDL 2.26 does not read), while
// the program goes on taking its messages.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace platform::x11 {

struct ReceivedDrop {
    Window window = None;
    // Empty when the list could not be read.
    std::vector<std::string> files;
};

// From now on the drag messages for the windows on SDL's connection are
// taken before SDL sees them: the refusing windows' are refused, the
// others' received here. Where no connection of its own can be had, SDL
// receives the drops as before.
void InterceptDragMessages(::Display* sdlDisplay);
// The connection the drops are received on; -1 when there is none.
int DropConnection();
// Goes on with the drop being received, never waiting; true when a drop
// is ready to be taken.
bool ReceiveDrops();
// A drop that has been read, or has failed; false when none has.
bool TakeDrop(ReceivedDrop& drop);
// How long a wait may be before the drop being received is given up;
// -1 when none is.
int MillisecondsUntilGiveUp();
void CloseDropTarget();

} // namespace platform::x11
