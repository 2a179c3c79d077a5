// SPDX-License-Identifier: MIT
#include "convert/imail_area.h"

namespace convert {

size_t ImailArea::LinksInUse() const {
    size_t n = 0;
    // The bound is tested first, since Link(60) would read from byte 674, just past the record.
    // Zones 2, 0, 2 count as 1.
    while (n < LinkCount && Link(n).Zone != 0)
        ++n;
    return n;
}

std::string_view TextUpToZero(std::string_view field, size_t limit) {
    const size_t zero = field.find('\0');
    const size_t end = zero == std::string_view::npos ? field.size() : zero;
    return field.substr(0, end < limit ? end : limit);
}

}  // namespace convert
