#include "convert/whole_file.h"

#include "host/dos_file.h"
#include "host/replacing_file.h"
#include "host/run_stop.h"

namespace convert {

void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place) {
    host::DosFile file;
    host::CheckDos(file.OpenExisting(dosPath), place);
    host::CheckDos(file.ReadExact(bytes, size), place);
    host::CheckDos(file.Close(), place);
}

void SaveWholeFile(const std::string& dosPath, const void* bytes, size_t size, const char* place) {
    host::CheckDos(host::ReplaceWholeFile(dosPath, bytes, size), place);
}

}  // namespace convert
