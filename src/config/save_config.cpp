// SPDX-License-Identifier: MIT
// A running program cannot write its own executable on this host, so the save reads the
// whole file, changes the block in that copy and puts the copy in the file's place through
// host::ReplacingFile: the result is the old file with the program's own block replaced, and
// a failure at any step leaves the old file as it was.

#include "config/save_config.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base/run_stop.h"
#include "config/config_marker.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"
#include "host/system/program_env.h"

namespace config {
namespace {

constexpr const char* Place = "SaveConfig";

std::vector<uint8_t> ReadProgramFile(const std::string& hostPath) {
    host::DosFile file;
    base::CheckDos(file.OpenHostToReplace(hostPath), Place);
    std::vector<uint8_t> bytes;
    base::CheckDos(file.ReadRest(bytes), Place);
    base::CheckDos(file.Close(), Place);
    return bytes;
}

// The backward marker scan, taking only an occurrence followed by the loaded block; an
// occurrence followed by anything else is passed over and the scan goes on before it.
std::optional<size_t> FindOwnBlock(const std::vector<uint8_t>& bytes, const uint8_t (&marker)[5],
                                   const SavedBytes& loaded) {
    for (const size_t found : ConfigMarkers(bytes.data(), bytes.size(), marker)) {
        if (bytes.size() - found >= SavedSize &&
            std::equal(loaded.begin(), loaded.end(), bytes.begin() + static_cast<long>(found)))
            return found;
    }
    return std::nullopt;
}

}  // namespace

SavedBytes SavedPart(const ConfigBlock& block) {
    SavedBytes bytes;
    std::memcpy(bytes.data(), BlockBytes(block) + SavedOffset, SavedSize);
    return bytes;
}

std::optional<MissingBlock> SaveConfigTo(const ConfigBlock& block, const std::string& hostPath,
                                         SavedBytes& loaded, const std::optional<host::FileIdentity>& shown) {
    std::vector<uint8_t> bytes = ReadProgramFile(hostPath);
    const auto found = FindOwnBlock(bytes, block.ConfigMarker.text, loaded);
    // The save holds the program file's lock: a copy put in its place since the screens began
    // is a change that is complete, not a corrupted file.
    if (!found && shown && host::IdentityOf(hostPath) != shown) {
        throw base::RunStop{base::ExitTryAgain, "",
                            host::ShownPath(hostPath) +
                                " was changed by another program (keelswap-config?) while the setup ran; "
                                "nothing was written; run the setup again"};
    }
    if (!found) {
        return MissingBlock{
            "Unable to find configuration data area.  Corrupted " + hostPath + "!",
            host::ShownPath(hostPath) + " holds no settings block of this program; nothing was written"};
    }
    const SavedBytes saved = SavedPart(block);
    std::copy(saved.begin(), saved.end(), bytes.begin() + static_cast<long>(*found));
    base::CheckDos(host::ReplaceWholeHostFile(hostPath, bytes.data(), bytes.size()), Place);
    loaded = saved;
    return std::nullopt;
}

std::string WhyProgramFileCannotBeSaved() {
    return host::CheckReplaceableHostFile(host::ProgramPath()).note;
}

}  // namespace config
