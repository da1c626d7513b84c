// The entry the program calls once it has loaded the window module.
#include <type_traits>

#include "app/linux/window_module.h"
#include "app/window_mode.h"

extern "C" [[gnu::visibility("default")]] int OdelixRunWindowMode(AppState& state, Report& report)
{
    return RunWindowMode(state, report);
}

// The loader finds the entry by name; the type is checked here.
static_assert(std::is_same_v<decltype(&OdelixRunWindowMode), WindowModuleEntry>);
