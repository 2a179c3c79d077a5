// SPDX-License-Identifier: MIT
#include "app/visible_text.h"

#include <cstdint>

#include "base/visible_text.h"
#include "host/console/cp437.h"

namespace app {

// Converts code page 437 text to UTF-8 run by run: a control byte or a backslash ends the run,
// which is converted and appended before the escape, so the order is kept.
void AppendVisibleCp437(std::string& out, std::string_view cp437) {
    size_t start = 0;
    for (size_t i = 0; i < cp437.size(); ++i) {
        const auto c = static_cast<uint8_t>(cp437[i]);
        const bool control = (c < 0x20 && c != 0) || c == 0x7F;
        if (!control && c != '\\') continue;
        host::AppendCp437AsUtf8(out, cp437.substr(start, i - start));
        if (control) {
            base::AppendByteEscape(out, c);
        } else {
            out += "\\\\";
        }
        // The escaped byte belongs to no run: A, 0Ah, B gives A\x0AB.
        start = i + 1;
    }
    host::AppendCp437AsUtf8(out, cp437.substr(start));
}

std::string VisibleCp437(std::string_view cp437) {
    std::string out;
    AppendVisibleCp437(out, cp437);
    return out;
}

}  // namespace app
