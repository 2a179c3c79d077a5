#pragma once
// The fixed-size outputs (MESSAGES.RA, CONFIG.BBS) are loaded and written as one block: the
// old file's first size bytes, and the new file replaced whole and crash-safely.

#include <cstddef>
#include <string>

namespace convert {

// Reads the first size bytes of the existing file at dosPath; a shorter file is error 100.
void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place);
// Replaces (or creates) the file at dosPath with exactly these bytes; false when they are the
// old file's, which then stays as it is.
bool SaveWholeFile(const std::string& dosPath, const void* bytes, size_t size, const char* place);

}  // namespace convert
