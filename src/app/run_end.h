#pragma once
// The ends of a run and the test whether an old output is there to be loaded.

#include <string>
#include <string_view>

namespace app {

// True when the name is not empty and the file opens as an existing file for reading and
// writing. False when there is no such file, and for a read-only file, which is not loaded
// (its save refuses it). Anything else that stands in the way (a refused link, twin names,
// a file that is not a regular file or cannot be opened) ends the run with its number at
// place, before anything is written: only "no such file" means that none is there.
bool FileExists(const std::string& name, const char* place);
// Ends the run with exit code 0: the whole-screen window restored, the cursor parked on the
// row above the last. Never returns.
[[noreturn]] void EndRun();
// The message centred in the cleared current window, then the end of the run as EndRun
// ends it, but with exitCode and, on standard error after the screen, the detail line.
[[noreturn]] void FatalStop(std::string_view message, int exitCode, std::string detail);
// What EndRun does to the screen before the program ends.
void ParkScreenForExit();

}  // namespace app
