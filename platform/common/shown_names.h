// File names made safe to show: on a terminal, and in the program's boxes.
// A name that holds no control character is shown as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A file name for a line on a terminal, quoted as GNU ls's shell-escape
// style does when it holds a control character: the name's other parts in
// single quotes, its controls as $'...' escapes (\n, \r, \t, \a, \b, \f,
// \v, else three octal digits), so that no byte of it reaches the terminal
// as a control and a POSIX shell reads the quoted text back as the name:
//   "a\x1B]0;x" gives 'a'$'\033'']0;x'
// Controls are C0 (0x00-0x1F), DEL and C1: U+0080-U+009F as UTF-8, and a
// byte 0x80-0x9F that is no part of a well-formed UTF-8 sequence (what an
// 8-bit terminal takes as C1).  Every other byte, well-formed UTF-8 or
// not, is shown as it is.
std::string TerminalName(std::string_view name);

// Text of the program's 8-bit code page with each C0 control and DEL as a
// visible escape (\n, \r, \t, else \x and two hex digits), so that a name
// stays on its one line of a box.
std::string VisibleControls(std::string_view text);

} // namespace platform
