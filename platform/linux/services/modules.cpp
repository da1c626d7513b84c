/*
 * Carries the Windows module calls over to dlopen, dlsym and dlclose, with the dlopen handle
 * itself serving as the HMODULE. When one of these fails, the loader's message is stored with the
 * error code for FormatMessage to repeat. GetModuleFileName stands apart: it reads the program's
 * own path from /proc.
 */
#include "platform/api/win_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/api/error_text.h"
#include "platform/linux/services/last_error.h"

namespace {

// The loader's own words for its last failure.
std::string LoaderError(const char* fallback)
{
    // dlerror() clears the message as it returns it, so it is called once and the result kept.
    const char* text = dlerror();
    return text ? text : fallback;
}

} // namespace

HMODULE LoadLibrary(LPCSTR lpLibFileName)
{
    void* module = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        SetLastErrorText(ERROR_MOD_NOT_FOUND, LoaderError("cannot load the module"));
        return nullptr;
    }
    return static_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    // Drops any older message, so that a symbol whose address is null gets the fallback text.
    dlerror();
    void* symbol = dlsym(hModule, lpProcName);
    if (!symbol) {
        SetLastErrorText(ERROR_PROC_NOT_FOUND, LoaderError("no such entry in the module"));
        return nullptr;
    }
    // POSIX makes a function's address from dlsym callable.
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL GetModuleHandleEx(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule)
{
    const int pin = (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) ? RTLD_NODELETE : 0;
    // RTLD_NOLOAD finds only a module already loaded, yet adds a reference that FreeLibrary gives
    // back; a pinned module stays loaded even then.
    void* module = dlopen(lpModuleName, RTLD_NOW | RTLD_NOLOAD | pin);
    if (!module) {
        SetLastErrorText(ERROR_MOD_NOT_FOUND, LoaderError("the module is not loaded"));
        return FALSE;
    }
    *phModule = static_cast<HMODULE>(module);
    return TRUE;
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    if (dlclose(hLibModule) != 0) {
        SetLastErrorText(ERROR_INVALID_HANDLE, LoaderError("cannot free the module"));
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    if (hModule != nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // readlink adds no NUL and cuts silently: a 16-byte path with nSize 16 fills the buffer, so it
    // counts as not fitting.
    const ssize_t length = readlink("/proc/self/exe", lpFilename, nSize);
    if (length < 0) {
        FailFromErrno();
        return 0;
    }
    // As on Windows: a name that does not fit is cut, with a NUL, and told.
    if (static_cast<DWORD>(length) >= nSize) {
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    lpFilename[length] = '\0';
    return static_cast<DWORD>(length);
}
