// Starts a program the way Explorer starts one for files dropped on its
// icon or opened through a shortcut: detached from any console, with no
// standard handles and nothing inherited.  With --output the program's
// standard output and error go to FILE instead, as a script's redirection
// passes them on.  Waits for the program and ends with its exit status.
//
// Usage: odelix_explorer_start.exe [--output FILE] PROGRAM [ARG...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument as the C runtime reads it back: quoted when it holds a blank
// or a quote, each quote and the backslashes before it escaped.
std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

int Usage()
{
    std::fputs("usage: odelix_explorer_start.exe [--output FILE] PROGRAM [ARG...]\n", stderr);
    return 125;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    int first = 1;
    const wchar_t* output = nullptr;
    if (argc > 2 && std::wstring(argv[1]) == L"--output") {
        output = argv[2];
        first = 3;
    }
    if (first >= argc)
        return Usage();
    std::wstring line = Quoted(argv[first]);
    for (int i = first + 1; i < argc; ++i)
        line += L" " + Quoted(argv[i]);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (output) {
        SECURITY_ATTRIBUTES inherited {sizeof inherited, nullptr, TRUE};
        file = CreateFileW(output, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "odelix_explorer_start: cannot create the output file (error %lu)\n", GetLastError());
            return 125;
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = file;
        startup.hStdError = file;
    }
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, output ? TRUE : FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "odelix_explorer_start: cannot start the program (error %lu)\n", GetLastError());
        return 125;
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
