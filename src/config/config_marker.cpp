#include "config/config_marker.h"

namespace config {

std::optional<size_t> FindConfigMarker(const uint8_t* data, size_t size, const uint8_t (&marker)[5]) {
    if (size < 2) return std::nullopt;
    size_t pos = size - 1;
    int k = 5;
    for (;;) {
        const uint8_t b = data[pos];
        --pos;
        k = (b == marker[k - 1]) ? k - 1 : 5;
        if (k == 0) return pos + 6;
        if (pos == 0) return std::nullopt;
    }
}

}  // namespace config
