// SPDX-License-Identifier: MIT
#include "convert/board_access.h"

#include <cstring>

namespace convert {
namespace {

BoardAccessSet MakeSet(const config::AccessSet& set) {
    // Starts from zeros and copies as many flag bytes as the record holds, four, so the source
    // must have at least that many.
    BoardAccessSet out{};
    out.Security.Set(set.Security);
    std::memcpy(out.Flags, set.Flags, sizeof out.Flags);
    return out;
}

}  // namespace

BoardAccess MakeBoardAccess(const config::GroupAccess& access) {
    return {MakeSet(access.Read), MakeSet(access.Write), MakeSet(access.Sysop)};
}

}  // namespace convert
