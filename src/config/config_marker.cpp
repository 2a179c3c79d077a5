// SPDX-License-Identifier: MIT
#include "config/config_marker.h"

namespace config {

// Here k is the number of marker bytes still to match, from the last to the first.
std::optional<size_t> FindConfigMarker(const uint8_t* data, size_t size, const uint8_t (&marker)[5]) {
    if (size < 2) return std::nullopt;
    size_t pos = size - 1;
    int k = 5;
    for (;;) {
        const uint8_t b = data[pos];
        --pos;
        k = (b == marker[k - 1]) ? k - 1 : 5;
        // After the last match pos lies one before the marker: for a marker at 10 to 14 it is 9,
        // and the result is 15.
        if (k == 0) return pos + 6;
        if (pos == 0) return std::nullopt;
    }
}

std::vector<size_t> ConfigMarkers(const uint8_t* data, size_t size, const uint8_t (&marker)[5]) {
    std::vector<size_t> found;
    size_t end = size;
    while (const auto at = FindConfigMarker(data, end, marker)) {
        found.push_back(*at);
        // A find is at least 6, so this never drops below 1, and a size below 2 ends the loop.
        end = *at - sizeof marker;
    }
    return found;
}

std::optional<size_t> FindSettingsBlock(const uint8_t* data, size_t size, const uint8_t (&marker)[5],
                                        size_t settingsSize) {
    const std::vector<size_t> found = ConfigMarkers(data, size, marker);
    // The list runs from the file's end, so found[i + 1] lies earlier in the file.
    for (size_t i = 0; i < found.size(); ++i) {
        // Inside the settings of the occurrence before it: part of a block, not a marker.
        if (i + 1 < found.size() && found[i] - sizeof marker < found[i + 1] + settingsSize) continue;
        if (size - found[i] < settingsSize) return std::nullopt;
        return found[i];
    }
    return std::nullopt;
}

}  // namespace config
