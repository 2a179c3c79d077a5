#pragma once
// Writing the settings block of this run back into a program file, so that the next start of
// that file loads the new settings.

#include <string>

namespace config {

// Exit code of a save that finds no settings block in the program file.
constexpr int NoBlockExitCode = 65;

// Writes TheConfig into the running program's own file (see SaveConfigTo).
void SaveConfig();
// Replaces the 1,240 bytes after the last marker in the program file at path with the
// block's bytes from offset 8. Without a marker: the message in the current window and the
// end of the run. A failed file operation ends the run with its error number.
void SaveConfigTo(const std::string& path);

}  // namespace config
