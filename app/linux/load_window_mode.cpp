// RunWindowMode() for the program on Linux: loads the window module that is
// installed beside the program and runs the window mode there.
#include <ostream>
#include <string>

#include "app/linux/window_module.h"
#include "app/outcome_text.h"
#include "app/window_mode.h"
#include "platform/api/win_module.h"
#include "platform/common/file_names.h"
#include "records/window_mode_constants.h"

namespace {

constexpr DWORD kPathRoom = 4096;

#ifndef ODELIX_INSTALLED_MODULE_DIR
#define ODELIX_INSTALLED_MODULE_DIR "../lib/odelix/modules"
#endif

// The module's path: beside the program, as it is built, or where it is
// installed, in the library folder relative to the program's.
std::string WindowModulePath()
{
    std::string program(kPathRoom, '\0');
    const DWORD length = GetModuleFileName(nullptr, program.data(), kPathRoom);
    if (length == 0 || length >= kPathRoom)
        return kWindowModuleName;
    program.resize(length);
    const auto separator = program.rfind(kPathSeparator);
    if (separator == std::string::npos)
        return kWindowModuleName;
    const std::string folder = program.substr(0, separator + 1);
    const std::string beside = folder + kWindowModuleName;
    if (GetFileAttributes(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
        return beside;
    return folder + ODELIX_INSTALLED_MODULE_DIR + kPathSeparator + kWindowModuleName;
}

} // namespace

int RunWindowMode(AppState& state, Report& report)
{
    const std::string path = WindowModulePath();
    const UniqueModule module(LoadLibrary(path.c_str()));
    // Pinned to the end of the run: the window system's libraries keep what
    // they allocated, and their exit handlers, in the module's reach.
    HMODULE pinned = nullptr;
    const FARPROC entry = module.Valid() && GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &pinned)
        ? GetProcAddress(module.Get(), kWindowModuleEntry)
        : nullptr;
    if (entry == nullptr) {
        report << "odelix: cannot open the window: its module is missing or broken: " << SystemErrorText(GetLastError())
               << "\n"
               << "To convert files without a window, name them: odelix FILE.mid...\n";
        return kNoWindowExitStatus;
    }
    return reinterpret_cast<WindowModuleEntry>(entry)(state, report);
}
