/*
 * Keeps one last error code per thread and turns codes into text on request. Failing calls store a
 * code through SetLastError, FailFromErrno or SetLastErrorText, the last of which also files a
 * text under that code. FormatMessage looks for such a text first, then maps the code back to an
 * errno for strerror, and otherwise prints the number.
 */
#include "platform/linux/services/last_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "platform/api/error_text.h"

namespace {

constexpr DWORD kErrnoCodeBit = 0x20000000;

struct ErrorPair {
    int error;
    DWORD code;
};

// Searched in both directions, first match wins: a second row for the same errno would serve only
// the way back from its code.
constexpr ErrorPair kErrorPairs[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},   {ENOTDIR, ERROR_PATH_NOT_FOUND},   {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},    {EBADF, ERROR_INVALID_HANDLE},     {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},     {EINVAL, ERROR_INVALID_PARAMETER}, {ENOSPC, ERROR_DISK_FULL},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {EEXIST, ERROR_ALREADY_EXISTS},    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EFBIG, ERROR_FILE_TOO_LARGE},
};

thread_local DWORD lastError = ERROR_SUCCESS;

std::map<DWORD, std::string>& OwnTexts()
{
    static std::map<DWORD, std::string> texts;
    return texts;
}

} // namespace

DWORD ErrorCodeFromErrno(int error)
{
    if (error == 0)
        return ERROR_SUCCESS;
    for (const auto& pair : kErrorPairs) {
        if (pair.error == error)
            return pair.code;
    }
    // An errno outside the table survives the round trip: EINTR, 4, becomes 0x20000004, and
    // ErrnoFromErrorCode strips the bit to get 4 again.
    return kErrnoCodeBit | static_cast<DWORD>(error);
}

void SetLastErrorText(DWORD code, const std::string& text)
{
    OwnTexts()[code] = text;
    SetLastError(code);
}

int ErrnoFromErrorCode(DWORD code)
{
    if (code == ERROR_NO_DISPLAY || code == ERROR_FOREIGN_LINK)
        return -1;
    if (code & kErrnoCodeBit)
        return static_cast<int>(code & ~kErrnoCodeBit);
    if (code == ERROR_FILE_EXISTS)
        return EEXIST;
    if (code == ERROR_HANDLE_DISK_FULL)
        return ENOSPC;
    for (const auto& pair : kErrorPairs) {
        if (pair.code == code)
            return pair.error;
    }
    return -1;
}

BOOL FailFromErrno()
{
    // errno must still be that of the failed call, so clean-up such as close() comes after this.
    SetLastError(ErrorCodeFromErrno(errno));
    return FALSE;
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD dwErrCode)
{
    lastError = dwErrCode;
}

DWORD FormatMessage(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize, void*)
{
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || lpBuffer == nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int error = ErrnoFromErrorCode(dwMessageId);
    char unknown[40];
    std::string_view text;
    if (auto own = OwnTexts().find(dwMessageId); own != OwnTexts().end()) {
        text = own->second;
    } else if (error < 0) {
        std::snprintf(unknown, sizeof unknown, "System error %u", static_cast<unsigned>(dwMessageId));
        text = unknown;
    } else {
        text = std::strerror(error);
    }
    // Room is kept for the NUL: with nSize 8 a longer text is cut to 7 bytes, and 7 is returned.
    if (text.size() >= nSize)
        text = text.substr(0, nSize - 1);
    std::memcpy(lpBuffer, text.data(), text.size());
    lpBuffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}
