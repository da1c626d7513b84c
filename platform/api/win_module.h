// Modules loaded while the program runs, as Windows loads a DLL: the
// services for systems without the Windows headers, where the program's
// window system is such a module.
#pragma once

#include <utility>

#include "platform/api/win_types.h"

#if !defined(_WIN32)

struct HMODULE__;
using HMODULE = HMODULE__*;
using FARPROC = void (*)();

// nullptr, with the loader's reason as the last error's text, when the
// module cannot be loaded.  Its symbols are resolved at once.
HMODULE LoadLibrary(LPCSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// With GET_MODULE_HANDLE_EX_FLAG_PIN: keeps a loaded module to the end of
// the process, whatever FreeLibrary is called on it.
BOOL GetModuleHandleEx(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
// With hModule nullptr: the full path of the running program.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

#endif

// Owns a loaded module and frees it when it goes out of scope.
class UniqueModule {
public:
    UniqueModule() = default;
    explicit UniqueModule(HMODULE module) : module_(module) {}
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    UniqueModule(UniqueModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    UniqueModule& operator=(UniqueModule&& other) noexcept
    {
        if (this != &other) {
            Reset();
            module_ = std::exchange(other.module_, nullptr);
        }
        return *this;
    }
    ~UniqueModule() { Reset(); }

    HMODULE Get() const { return module_; }
    bool Valid() const { return module_ != nullptr; }

private:
    void Reset()
    {
        if (module_)
            FreeLibrary(std::exchange(module_, nullptr));
    }

    HMODULE module_ = nullptr;
};
