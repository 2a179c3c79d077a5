/*
 * Reads a fixed-size file into the caller's block and writes such a block out through a
 * ReplacingFile. Each file result passes through CheckDos with the caller's place, so a failure
 * carries the name of the step that met it.
 */
#include "convert/whole_file.h"

#include <memory>

#include "base/run_stop.h"
#include "convert/conversion.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"

namespace convert {

void LoadWholeFile(const std::string& dosPath, void* bytes, size_t size, const char* place, const char* name,
                   const std::string& writes) {
    host::DosFile file;
    base::CheckDos(file.OpenExisting(dosPath), place);
    // Tested before bytes is touched: with a size of 25600, a file of 25601 stops here, while one
    // of 25599 goes on to fail in ReadExact.
    if (file.Size() > size) {
        throw base::RunStop{LongerThanTableExitCode, "",
                            std::string(name) + " is " + host::WithThousands(file.Size()) +
                                " bytes; this program writes " + writes + "; left as it is"};
    }
    base::CheckDos(file.ReadExact(bytes, size), place);
    base::CheckDos(file.Close(), place);
}

void SaveWholeFile(Conversion& run, const std::string& dosPath, const void* bytes, size_t size,
                   const char* name, const char* place) {
    auto file = std::make_unique<host::ReplacingFile>();
    base::CheckDos(file->Begin(dosPath), place);
    base::CheckDos(file->Write(bytes, size), place);
    base::CheckDos(file->Finish(), place);
    // Added only after Finish, so the set takes ownership of a complete file.
    run.Outputs.Add(std::move(file), name, place);
}

}  // namespace convert
