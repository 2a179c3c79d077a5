/*
 * Fills the caller's memory with exactly size bytes of an existing file, checking each step under
 * the caller's place.
 */
#include "convert/board_file.h"

#include "host/files/dos_file.h"

namespace convert {

void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place) {
    host::DosFile file;
    base::CheckDos(file.OpenExisting(dosPath), place);
    base::CheckDos(file.ReadExact(bytes, size), place);
    base::CheckDos(file.Close(), place);
}

}  // namespace convert
