// RunWindowMode() for the program on Linux: loads the window module that is
// installed beside the program and runs the window mode there.
#include <ostream>
#include <string>

#include "app/linux/window_module.h"
#include "app/outcome_text.h"
#include "app/program_entry.h"
#include "app/window_mode.h"
#include "platform/file_names.h"
#include "platform/win_module.h"

namespace {

constexpr DWORD kPathRoom = 4096;

// The module's path: the program's folder and the module's name.
std::string WindowModulePath()
{
    std::string program(kPathRoom, '\0');
    const DWORD length = GetModuleFileName(nullptr, program.data(), kPathRoom);
    if (length == 0 || length >= kPathRoom)
        return kWindowModuleName;
    program.resize(length);
    const auto separator = program.rfind(kPathSeparator);
    return separator == std::string::npos ? std::string(kWindowModuleName)
                                          : program.substr(0, separator + 1) + kWindowModuleName;
}

} // namespace

int RunWindowMode(AppState& state, std::ostream& report)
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
        report << "odelix: cannot open the window: its module is missing or broken: "
               << SystemErrorText(GetLastError()) << "\n"
               << "To convert files without a window, name them: odelix FILE.mid...\n";
        return kNoWindowExitStatus;
    }
    return reinterpret_cast<WindowModuleEntry>(entry)(state, report);
}
