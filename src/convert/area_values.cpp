// SPDX-License-Identifier: MIT
#include "convert/area_values.h"

#include "base/strings.h"

namespace convert {

std::string BoardName(const ImailArea& area, size_t capacity) {
    std::string name(TextUpToZero(area.Description(), capacity));
    // The field's own first byte decides, not the trimmed name: a description of blanks alone
    // gives an empty name, not the tag.
    if (area.Description()[0] == '\0') {
        name = base::CapitalizeWords(TextUpToZero(area.Tag()));
        if (name.size() > capacity) name.resize(capacity);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

config::GroupAccess AreaAccess(const config::ConfigBlock& block, const ImailArea& area) {
    const uint8_t letter = area.Group();
    // "A" is 65, so 65 - 64 gives group 1 and "Z" gives 26; a lower-case letter takes the default.
    if (letter >= 'A' && letter <= 'Z') return config::GroupAccessOf(block, letter - 64);
    return config::DefaultAccess(block);
}

}  // namespace convert
