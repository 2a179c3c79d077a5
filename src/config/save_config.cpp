// A running program cannot write its own executable on this host, so the save reads the
// whole file, changes the block in that copy and puts the copy in the file's place through
// host::ReplacingFile: the result is the old file with the block's bytes after the last
// marker replaced, and a failure at any step leaves the old file as it was.

#include "config/save_config.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "config/config_block.h"
#include "config/config_marker.h"
#include "host/dos_file.h"
#include "host/program_env.h"
#include "host/replacing_file.h"
#include "host/run_stop.h"
#include "host/text_console.h"

namespace config {
namespace {

constexpr const char* Place = "SaveConfig";

std::vector<uint8_t> ReadProgramFile(const std::string& path) {
    host::DosFile file;
    host::CheckDos(file.OpenToReplace(path), Place);
    std::vector<uint8_t> bytes;
    host::CheckDos(file.ReadRest(bytes), Place);
    host::CheckDos(file.Close(), Place);
    return bytes;
}

[[noreturn]] void StopWithoutBlock(const std::string& path) {
    host::TextConsole& con = host::Console();
    con.GotoXY(5, 8);
    con.WriteLn("Unable to find configuration data area.  Corrupted " + path + "!");
    throw host::RunStop{
        NoBlockExitCode, "",
        host::ShownPath(path) + " holds no settings block of this program; nothing was written"};
}

}  // namespace

void SaveConfig() {
    SaveConfigTo(host::ProgramPath());
}

void SaveConfigTo(const std::string& path) {
    std::vector<uint8_t> bytes = ReadProgramFile(path);
    const auto found = FindConfigMarker(bytes.data(), bytes.size(), TheConfig.ConfigMarker.text);
    // A marker with less than a block behind it is no block of ours: writing there would
    // lengthen the file with settings that no start ever loads.
    if (!found || bytes.size() - *found < SavedSize) StopWithoutBlock(path);
    std::memcpy(bytes.data() + *found, BlockBytes(TheConfig) + SavedOffset, SavedSize);
    host::CheckDos(host::ReplaceWholeFile(path, bytes.data(), bytes.size()), Place);
}

}  // namespace config
