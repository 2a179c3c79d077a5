#pragma once
// The ends of a run and the one file test whose failure is not fatal.

#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace app {

// True when the name is not empty and the file opens as an existing file for reading and
// writing (so a read-only file counts as missing). Never ends the run.
bool FileExists(const std::string& name);
// The message centred in the cleared current window, then the end of the run by RunStop with
// exitCode and, on standard error after the screen, the detail line.
[[noreturn]] void FatalStop(std::string_view message, int exitCode, std::string detail);
// What every end does to the screen before the program ends: the whole-screen window
// restored, the cursor parked on the row above the last.
void ParkScreenForExit(const ui::Toolkit& toolkit);

}  // namespace app
