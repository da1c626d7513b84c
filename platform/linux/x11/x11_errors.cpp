#include "platform/linux/x11/x11_errors.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace platform::x11 {
namespace {

// As when there is no display at all.
constexpr int kLostDisplayStatus = 2;

// An error is named once for each kind of error in each kind of request.
struct ErrorKind {
    unsigned char error = 0;
    unsigned char request = 0;
    unsigned char minor = 0;
    bool operator==(const ErrorKind&) const = default;
};

struct NamedErrors {
    std::array<ErrorKind, 64> kinds {};
    std::size_t count = 0;

    // True the first time a kind is seen; once the table is full every
    // further new kind is named each time.
    bool IsNew(const ErrorKind& kind)
    {
        const auto end = kinds.begin() + static_cast<std::ptrdiff_t>(count);
        if (std::find(kinds.begin(), end, kind) != end)
            return false;
        if (count < kinds.size())
            kinds[count++] = kind;
        return true;
    }
};

NamedErrors& Named()
{
    static NamedErrors named;
    return named;
}

// A resource that another client made and has destroyed meanwhile: its
// window, or a pixmap or window given as a drawable.
bool IsOfVanishedResource(const XErrorEvent& error)
{
    return error.error_code == BadWindow || error.error_code == BadDrawable;
}

// Xlib's own texts, as its default handler prints them; a handler may not
// make requests, so an extension's request is given by its numbers.
void NameError(::Display* display, const XErrorEvent& error)
{
    char text[256] = "";
    XGetErrorText(display, error.error_code, text, sizeof text);
    char request[128] = "";
    if (error.request_code < 128) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", error.request_code);
        XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
    }
    if (request[0] == '\0')
        std::snprintf(request, sizeof request, "%s", error.request_code < 128 ? "a request" : "an extension's request");
    std::fprintf(stderr, "odelix: X error %s in %s (%d.%d) on resource 0x%lx; going on\n", text, request,
                 error.request_code, error.minor_code, error.resourceid);
}

int HandleError(::Display* display, XErrorEvent* error)
{
    if (error && !IsOfVanishedResource(*error) &&
        Named().IsNew(ErrorKind {error->error_code, error->request_code, error->minor_code}))
        NameError(display, *error);
    return 0;
}

// Xlib ends the process when this returns; it ends it itself, without the
// handlers of exit(), which would run in the middle of a call to Xlib.
int LoseDisplay(::Display* display)
{
    std::fprintf(stderr, "odelix: lost the connection to the X display %s\n", display ? DisplayString(display) : "");
    std::_Exit(kLostDisplayStatus);
}

int IgnoreError(::Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

ErrorHandlers::ErrorHandlers() : previous_(XSetErrorHandler(HandleError)), previousIo_(XSetIOErrorHandler(LoseDisplay))
{
}

ErrorHandlers::~ErrorHandlers()
{
    if (const XErrorHandler current = XSetErrorHandler(previous_); current != HandleError)
        XSetErrorHandler(current);
    if (const XIOErrorHandler current = XSetIOErrorHandler(previousIo_); current != LoseDisplay)
        XSetIOErrorHandler(current);
}

IgnoringErrors::IgnoringErrors(::Display* display) : display_(display)
{
    XSync(display_, False);
    previous_ = XSetErrorHandler(IgnoreError);
}

IgnoringErrors::~IgnoringErrors()
{
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

} // namespace platform::x11
