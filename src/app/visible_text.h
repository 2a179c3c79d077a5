#pragma once
// SPDX-License-Identifier: MIT
// Text from IMAIL.AR (code page 437) for the log file and for standard error, where no byte
// may act as a control: a line end, an escape or any other byte below 20h (and DEL) is written
// as a visible escape, \x0A, and a backslash as \\, so that a description cannot forge a line,
// fake an escape or move a terminal's cursor. A NUL shows as a blank, as on the screen and in
// the plain log, where the zeros after a tag pad it. Every other text from outside is shown
// as base/visible_text.h shows it.

#include <string>
#include <string_view>

namespace app {

// Code page 437 text (the log's lines, tags and descriptions) as UTF-8, controls escaped.
void AppendVisibleCp437(std::string& out, std::string_view cp437);
std::string VisibleCp437(std::string_view cp437);

}  // namespace app
