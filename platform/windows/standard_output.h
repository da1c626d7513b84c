// Standard output and error for a program of the GUI subsystem, which has
// no console of its own.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include <windows.h>

namespace platform {

// Writes UTF-8 text to a standard handle (output or error) when the program
// was given a valid one (redirected, or passed on by the parent, as shells and Wine
// do); else to the console of the parent, when it has one; else nowhere.  A
// console is written in UTF-16, anything else (a file, a pipe) gets the UTF-8
// bytes with each line ending in CR LF.
class StandardOutputBuffer : public std::streambuf {
public:
    // which: STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    explicit StandardOutputBuffer(DWORD which) : which_(which) {}
    StandardOutputBuffer(const StandardOutputBuffer&) = delete;
    StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;
    ~StandardOutputBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // The handle to write to, found on the first write.
    HANDLE Target();

    DWORD which_;
    std::string pending_;
    bool found_ = false;
    HANDLE target_ = nullptr;
    bool console_ = false;
    // A console of the parent opened here, closed at the end.
    HANDLE ownConsole_ = INVALID_HANDLE_VALUE;
};

// Whether a standard handle is one to write to: a file, a pipe or a
// character device (a console among them), as a shell or a script passes it
// on; not a null handle, nor one of no file kind.
bool IsWritableHandle(HANDLE handle);

// Whether the program has somewhere to write its lines: a standard error
// to write to, or a console, its own or its parent's, which it is then
// attached to.  A program that Explorer starts has neither.
bool CanWriteStandardError();

// An output stream over StandardOutputBuffer.
class StandardOutput : public std::ostream {
public:
    explicit StandardOutput(DWORD which) : std::ostream(nullptr), buffer_(which) { rdbuf(&buffer_); }

private:
    StandardOutputBuffer buffer_;
};

} // namespace platform
