#include "platform/linux/x11/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::sdl {
namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";

// libdbus's own fallback before it autolaunches: the user's bus socket in
// the runtime folder, used when the user owns it.
bool HasUserBus()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return false;
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == geteuid();
}

} // namespace

NoBusAutolaunch::NoBusAutolaunch()
{
    const char* address = std::getenv(kAddressVariable);
    if (address != nullptr)
        previous_ = address;
    if ((address != nullptr && address[0] != '\0') || HasUserBus())
        return;
    replaced_ = setenv(kAddressVariable, "disabled:", 1) == 0;
}

NoBusAutolaunch::~NoBusAutolaunch()
{
    if (!replaced_)
        return;
    if (previous_)
        setenv(kAddressVariable, previous_->c_str(), 1);
    else
        unsetenv(kAddressVariable);
}

} // namespace platform::sdl
