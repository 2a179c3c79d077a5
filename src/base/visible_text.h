#pragma once
// SPDX-License-Identifier: MIT
// The one form in which a text from outside the program (a path, a process or user name, a
// system message) is shown anywhere: on standard output and standard error, in the log file
// and on the screens. No byte of it may act on a terminal or forge a line, and every form
// reads back one way:
// - a byte that is not part of a valid UTF-8 sequence is shown as \xHH;
// - a C0 or C1 control or DEL that is valid UTF-8 (U+0000 to U+001F, U+007F to U+009F) as
//   \u00HH, so that a raw byte 85h (\x85) and U+0085 (\u0085) read differently;
// - a backslash as \\, so that a name cannot fake an escape;
// - every other valid UTF-8 sequence as it is.

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

void AppendVisibleHost(std::string& out, std::string_view text);
std::string VisibleHost(std::string_view text);

// The escape of one byte, \xHH, as the forms above write it.
void AppendByteEscape(std::string& out, uint8_t byte);

}  // namespace base
