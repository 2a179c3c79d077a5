#pragma once
// The fixed-size outputs (MESSAGES.RA, CONFIG.BBS) are loaded and written as one block: the
// old file's first size bytes, and the new file written whole beside the old one.

#include <cstddef>
#include <string>

namespace convert {

// Reads the first size bytes of the existing file at dosPath; a shorter file is error 100.
void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place);
struct Conversion;
// Writes the new file for dosPath with exactly these bytes and hands it, complete, to the
// run's set of outputs (name for its messages); nothing is renamed yet.
void SaveWholeFile(Conversion& run, const std::string& dosPath, const void* bytes, size_t size,
                   const char* name, const char* place);

}  // namespace convert
