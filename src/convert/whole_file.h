#pragma once
// The fixed-size outputs (MESSAGES.RA, CONFIG.BBS) are loaded and written as one block: the
// old file's bytes, and the new file written whole beside the old one.

#include <cstddef>
#include <string>

namespace convert {

// The exit code of a stop on an old file that is longer than what this program writes (bad
// data): such a file is another format (a newer RemoteAccess one, say), which cutting it
// to this program's size would destroy.
constexpr int LongerThanTableExitCode = 65;

// Reads the existing file at dosPath, which must be exactly size bytes: a shorter one is
// error 100 at place, a longer one stops the run with LongerThanTableExitCode and the line
// "NAME is N bytes; this program writes WRITES; left as it is".
void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place, const char* name,
                   const std::string& writes);
struct Conversion;
// Writes the new file for dosPath with exactly these bytes and hands it, complete, to the
// run's set of outputs (name for its messages); nothing is renamed yet.
void SaveWholeFile(Conversion& run, const std::string& dosPath, const void* bytes, size_t size,
                   const char* name, const char* place);

}  // namespace convert
