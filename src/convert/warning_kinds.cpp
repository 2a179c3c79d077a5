// SPDX-License-Identifier: MIT
#include "convert/warning_kinds.h"

#include <algorithm>

namespace convert {

// Answers questions about a warning kind by walking the WarningKinds table row by row, so a new
// row needs no change here.
std::string_view NameOf(WarningKind kind) {
    for (const WarningKindName& k : WarningKinds) {
        if (k.kind == kind) return k.name;
    }
    return "warning";
}

bool CountsForStrict(WarningKind kind) {
    for (const WarningKindName& k : WarningKinds) {
        if (k.kind == kind) return k.countsForStrict;
    }
    // A kind without a row counts, so a row left out makes --strict stricter, not laxer.
    return true;
}

std::optional<WarningKind> WarningKindNamed(std::string_view name) {
    for (const WarningKindName& k : WarningKinds) {
        if (k.name == name) return k.kind;
    }
    return std::nullopt;
}

bool IsIgnored(const IgnoredWarnings& ignored, WarningKind kind) {
    return std::find(ignored.begin(), ignored.end(), kind) != ignored.end();
}

}  // namespace convert
