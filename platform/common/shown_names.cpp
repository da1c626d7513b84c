/*
 * Rewrites control characters as visible escapes, so that they show in the output instead of
 * acting on it. TerminalName puts a name in shell quotes with its controls in $'...' parts, and
 * also finds the controls U+0080 to U+009F. VisibleControls adds no quotes and looks only at bytes
 * below 0x20 and at 0x7F.
 */
#include "platform/common/shown_names.h"

#include <cstddef>

#include "platform/common/cp1252.h"

namespace platform {
namespace {

bool IsC0OrDelete(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// How many bytes at name[at] make one control character, or 0 when a
// character that is not one starts there; `length` is then its length.
std::size_t ControlAt(std::string_view name, std::size_t at, std::size_t& length)
{
    const auto byte = static_cast<unsigned char>(name[at]);
    if (IsC0OrDelete(byte))
        return 1;
    // The same control can come in two forms: 0x9B alone is not UTF-8 and counts as one byte,
    // while C2 9B is well formed and counts as two.
    char32_t c = 0;
    length = DecodeUtf8(name, at, c);
    if (length == 0) {
        length = 1;
        return byte >= 0x80 && byte <= 0x9F ? 1 : 0;
    }
    return c >= 0x80 && c <= 0x9F ? length : 0;
}

void AppendEscaped(std::string& out, unsigned char byte)
{
    switch (byte) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\v':
        out += "\\v";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        // The code has three octal digits even for small values, so a digit that follows in the
        // name cannot be read as part of it: 0x1B gives \033.
        out += '\\';
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    }
}

} // namespace

std::string TerminalName(std::string_view name)
{
    std::string out;
    bool quoted = false;
    enum class Run { None, Plain, Controls } run = Run::None;
    std::size_t at = 0;
    while (at < name.size()) {
        std::size_t length = 1;
        const std::size_t control = ControlAt(name, at, length);
        const Run kind = control ? Run::Controls : Run::Plain;
        // Quotes change only where the kind of character does. The letter a, the byte 0x1B and the
        // letter b give 'a'$'\033''b'.
        if (kind != run) {
            if (run != Run::None)
                out += '\'';
            out += kind == Run::Controls ? "$'" : "'";
            run = kind;
        }
        if (control) {
            quoted = true;
            for (std::size_t i = 0; i < control; ++i)
                AppendEscaped(out, static_cast<unsigned char>(name[at + i]));
            at += control;
        } else {
            // Single quotes have no escape inside them, so a quote in the name closes them, adds
            // \' and opens them again.
            for (const char c : name.substr(at, length))
                out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
            at += length;
        }
    }
    // A name without controls comes back as it was, and what was built in out is dropped.
    if (!quoted)
        return std::string(name);
    out += '\'';
    return out;
}

std::string VisibleControls(std::string_view text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole. Backslashes are
        // not doubled, so the result is meant for reading and cannot be turned back with
        // certainty.
        if (!IsC0OrDelete(byte)) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

} // namespace platform
