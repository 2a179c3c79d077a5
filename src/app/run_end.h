#pragma once
// SPDX-License-Identifier: MIT
// The ends of a run and the one file test whose failure is not fatal.

#include <string>
#include <string_view>

namespace app {

// True when the name is not empty and the file opens as an existing file for reading and
// writing (so a read-only file counts as missing). Never ends the run.
bool FileExists(const std::string& name);
// Ends the run with exit code 0: the whole-screen window restored, the cursor parked on the
// row above the last. Never returns.
[[noreturn]] void EndRun();
// The message centred in the cleared current window, then the end of the run as EndRun
// ends it, but with exitCode and, on standard error after the screen, the detail line.
[[noreturn]] void FatalStop(std::string_view message, int exitCode, std::string detail);
// What EndRun does to the screen before the program ends.
void ParkScreenForExit();

}  // namespace app
