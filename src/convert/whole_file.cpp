#include "convert/whole_file.h"

#include "base/run_stop.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"

namespace convert {

void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place) {
    host::DosFile file;
    base::CheckDos(file.OpenExisting(dosPath), place);
    base::CheckDos(file.ReadExact(bytes, size), place);
    base::CheckDos(file.Close(), place);
}

bool SaveWholeFile(const std::string& dosPath, const void* bytes, size_t size, const char* place) {
    bool replaced = false;
    base::CheckDos(host::ReplaceWholeFile(dosPath, bytes, size, &replaced), place);
    return replaced;
}

}  // namespace convert
