#pragma once
// SPDX-License-Identifier: MIT
// The ends of a run and the test whether an old output is there to be loaded.

#include <string>
#include <string_view>

#include "host/files/dos_file.h"
#include "ui/toolkit.h"

namespace app {

// True when the name is not empty and the file opens as an existing file for reading and
// writing; it is then left open in file, for the load. False when there is no such file, and for a read-only
// file, which is not loaded (its save refuses it). Anything else that stands in the way (a refused link, twin
// names, a file that is not a regular file or cannot be opened) ends the run with its number at place, before
// anything is written: only "no such file" means that none is there.
bool FileExists(const std::string& name, const char* place, host::DosFile& file);
// The message centred in the cleared current window, then the end of the run by RunStop with
// exitCode and, on standard error after the screen, the detail line.
[[noreturn]] void FatalStop(const ui::Toolkit& toolkit, std::string_view message, int exitCode,
                            std::string detail);
// What every end does to the screen before the program ends: the whole-screen window
// restored, the cursor parked on the row above the last.
void ParkScreenForExit(const ui::Toolkit& toolkit);

}  // namespace app
