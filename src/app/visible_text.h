#pragma once
// SPDX-License-Identifier: MIT
// Text for the log file and for standard error, where no byte may act as a control: a line
// end, an escape or any other byte below 20h (and DEL) is written as a visible escape, \x0A,
// so that a description in IMAIL.AR cannot forge a line or move a terminal's cursor. A NUL
// shows as a blank, as on the screen and in the plain log, where the zeros after a tag pad it.

#include <string>
#include <string_view>

namespace app {

// Code page 437 text (the log's lines, tags and descriptions) as UTF-8, controls escaped.
void AppendVisibleCp437(std::string& out, std::string_view cp437);
std::string VisibleCp437(std::string_view cp437);
// The program's own text (paths as the system has them), controls escaped, other bytes kept.
void AppendVisibleHost(std::string& out, std::string_view text);
// A host text made valid UTF-8 free of controls, for the JSON report: a byte outside valid
// UTF-8 as \xHH, a C0 or C1 control or DEL as \u00HH, a backslash as \\; the rest kept.
// Returns whether anything was escaped (the text as it is when not).
bool AppendEscapedUtf8(std::string& out, std::string_view text);

}  // namespace app
