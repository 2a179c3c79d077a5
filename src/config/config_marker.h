#pragma once
// SPDX-License-Identifier: MIT
// Finding the settings block in a program file: the file is scanned backwards from its last
// byte for the marker's five characters, and the occurrence nearest the end wins. A byte that
// breaks a partial match is not compared again, so a marker directly followed by another "!"
// is not recognised at that place. The file's first byte is never examined.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace config {

// The position just past the marker (where Configured lies), or nothing.
std::optional<size_t> FindConfigMarker(const uint8_t* data, size_t size, const uint8_t (&marker)[5]);

// Every position the backward scan finds, nearest the end first: after each find, the scan
// goes on before that marker's first byte.
std::vector<size_t> ConfigMarkers(const uint8_t* data, size_t size, const uint8_t (&marker)[5]);

// The block of a program file that is not running (keelswap-config's copy): the occurrence
// nearest the end whose marker does not lie inside the settings that follow an earlier
// occurrence, so settings that happen to spell the marker are not taken for it. The position
// just past the marker, with settingsSize bytes after it, or nothing.
std::optional<size_t> FindSettingsBlock(const uint8_t* data, size_t size, const uint8_t (&marker)[5],
                                        size_t settingsSize);

}  // namespace config
