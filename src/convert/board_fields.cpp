// SPDX-License-Identifier: MIT
#include "convert/board_fields.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"

namespace convert {
namespace {

BoardAccessSet MakeSet(const config::AccessSet& set) {
    BoardAccessSet out{};
    out.Security.Set(set.Security);
    std::memcpy(out.Flags, set.Flags, sizeof out.Flags);
    return out;
}

}  // namespace

BoardAccess MakeBoardAccess(const config::GroupAccess& access) {
    return {MakeSet(access.Read), MakeSet(access.Write), MakeSet(access.Sysop)};
}

std::string BoardName(const Area& area, size_t capacity) {
    std::string name(TextUpToZero(area.Description(), capacity));
    if (area.Description()[0] == '\0') {
        name = base::CapitalizeWords(TextUpToZero(area.Tag()));
        if (name.size() > capacity) name.resize(capacity);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

bool BoardNameEmpty(const Area& area, size_t capacity) {
    // Capitalising changes no blank, and the name loses only its trailing blanks.
    // Empty when the first byte that is not a blank ends the text (a zero) or comes after it.
    const std::string_view from = area.Description()[0] != '\0' ? area.Description() : area.Tag();
    const size_t end = std::min(from.size(), capacity);
    for (size_t i = 0; i < end; ++i) {
        if (from[i] != ' ') return from[i] == '\0';
    }
    return true;
}

config::GroupAccess AreaAccess(const config::ConfigBlock& block, const Area& area) {
    const uint8_t letter = area.Group();
    if (letter >= 'A' && letter <= 'Z') return config::GroupAccessOf(block, letter - 64);
    return config::DefaultAccess(block);
}

}  // namespace convert
