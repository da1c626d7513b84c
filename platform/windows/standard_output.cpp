/*
 * Collects text in a buffer and hands it on when a newline arrives, on a flush or at destruction.
 * Both character and block writes end in sync(), which empties the buffer, asks Target() for the
 * handle and writes UTF-16 to a console or bytes with CR LF elsewhere. The handle is looked up
 * once, at the first sync() with text, so a program that prints nothing attaches to no console
 * through the buffer.
 */
#include "platform/windows/standard_output.h"

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// The console of the program, or of the process that started it; a
// program already attached to one may not attach again and says so.
bool AttachParentConsole()
{
    return GetConsoleWindow() != nullptr || AttachConsole(ATTACH_PARENT_PROCESS) ||
        GetLastError() == ERROR_ACCESS_DENIED;
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != FALSE;
}

} // namespace

bool IsWritableHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

bool CanWriteStandardError()
{
    return IsWritableHandle(GetStdHandle(STD_ERROR_HANDLE)) || AttachParentConsole();
}

StandardOutputBuffer::~StandardOutputBuffer()
{
    // Must come before the handle is closed: a last line without a newline is still pending here.
    sync();
    if (ownConsole_ != INVALID_HANDLE_VALUE)
        CloseHandle(ownConsole_);
}

HANDLE StandardOutputBuffer::Target()
{
    if (found_)
        return target_;
    // Set before the search, so a failed one is not repeated; target_ then stays null and later
    // text is dropped.
    found_ = true;
    HANDLE handle = GetStdHandle(which_);
    if (!IsWritableHandle(handle) && AttachParentConsole()) {
        // Read access is needed too, as GetConsoleMode in IsConsole requires it.
        ownConsole_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        handle = ownConsole_;
    }
    // Also rejects the INVALID_HANDLE_VALUE of a failed CreateFileW.
    if (IsWritableHandle(handle)) {
        target_ = handle;
        console_ = IsConsole(handle);
    }
    return target_;
}

std::streambuf::int_type StandardOutputBuffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending_ += traits_type::to_char_type(c);
        if (c == '\n')
            sync();
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutputBuffer::xsputn(const char* s, std::streamsize n)
{
    pending_.append(s, static_cast<std::size_t>(n));
    // A newline anywhere sends everything pending: "a\nb" goes out whole, "b" included.
    if (pending_.find('\n') != std::string::npos)
        sync();
    return n;
}

int StandardOutputBuffer::sync()
{
    if (pending_.empty())
        return 0;
    std::string text;
    text.swap(pending_);
    HANDLE target = Target();
    if (!target)
        return 0;
    if (console_) {
        std::wstring wide = Widen(text);
        DWORD written = 0;
        WriteConsoleW(target, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return 0;
    }
    // A file or a pipe gets Windows' line ends.
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    // "a\nb\r\n" becomes "a\r\nb\r\n": an LF already preceded by CR gets no second one.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            lines += '\r';
        lines += text[i];
    }
    DWORD written = 0;
    WriteFile(target, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    return 0;
}

} // namespace platform
