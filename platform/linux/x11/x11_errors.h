// X errors on the program's connections to the display.  Xlib's own
// handler prints an error and ends the process, and answers to another
// program's windows fail whenever that program quits first (a drag source
// that is gone before its drop is answered).
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// While one lives, no X error ends the program, on any connection: an error
// about a window or drawable that went away passes silently, any other kind
// is named once on standard error.  A lost connection to the display ends
// the program at once with a message and status 2, writing nothing more.
// It puts back the handlers it found, unless others have been set since.
class ErrorHandlers {
public:
    ErrorHandlers();
    ~ErrorHandlers();
    ErrorHandlers(const ErrorHandlers&) = delete;
    ErrorHandlers& operator=(const ErrorHandlers&) = delete;

private:
    XErrorHandler previous_;
    XIOErrorHandler previousIo_;
};

// While one lives, every error on display is ignored: the requests made
// meanwhile may fail.  Errors of the requests before reach the handler that
// was in place.
class IgnoringErrors {
public:
    explicit IgnoringErrors(::Display* display);
    ~IgnoringErrors();
    IgnoringErrors(const IgnoringErrors&) = delete;
    IgnoringErrors& operator=(const IgnoringErrors&) = delete;

private:
    ::Display* display_;
    XErrorHandler previous_ = nullptr;
};

} // namespace platform::x11
