#pragma once
// SPDX-License-Identifier: MIT
// Writing the settings block of this run back into a program file, so that the next start of
// that file loads the new settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "config/config_block.h"
#include "host/files/dos_file.h"

namespace config {

// Exit code of a save that finds no settings block in the program file.
constexpr int NoBlockExitCode = 65;

// The 1,240 bytes after the marker that a save writes.
using SavedBytes = std::array<uint8_t, SavedSize>;

// The bytes of the block that a save writes, and that a program file holds after its marker.
SavedBytes SavedPart(const ConfigBlock& block);

// Why a save wrote nothing: the program file holds no block where the save looks. The line
// for the operator's screen and the detail for the end of the run.
struct MissingBlock {
    std::string message;  // "Unable to find configuration data area.  Corrupted PATH!"
    std::string detail;
};

// Replaces the 1,240 bytes after a marker in the program file at hostPath (a host path, never
// read as a DOS path) with the block's bytes from offset 8. The place is the marker, nearest
// the end of the file, whose 1,240 following bytes equal loaded: the block as that file's
// start loaded it. A marker text anywhere else (another block, or the settings themselves
// spelling it) is not taken. Without such a place nothing is written and the save returns
// why; the caller shows it and ends the run with NoBlockExitCode. A failed file operation ends
// the run with its error number. After a save, loaded holds what was written.
//
// shown is the file as it was when the setup's screens began. Where the file is another one
// now (keelswap-config, or another setup, put a new copy in its place meanwhile), the block
// found no longer holds what was loaded: the save then stops with 75 (try again), nothing
// written, instead of calling the file corrupted or writing over the other change.
[[nodiscard]] std::optional<MissingBlock> SaveConfigTo(
    const ConfigBlock& block, const std::string& hostPath, SavedBytes& loaded,
    const std::optional<host::FileIdentity>& shown = std::nullopt);

// Empty when the running program's file can be replaced where it stands, as the save will
// need (its write bits, its directory's leave to create and rename); otherwise what stands in
// the way, in words. Asked before the first setup screen.
std::string WhyProgramFileCannotBeSaved();

}  // namespace config
