// SPDX-License-Identifier: MIT
#include "app/visible_text.h"

#include "host/console/cp437.h"

namespace app {
namespace {

// Zero is left out because it shows as a blank, not as an escape. Bytes from 80h up are
// characters, not controls.
bool IsControl(uint8_t c) {
    return (c < 0x20 && c != 0) || c == 0x7F;
}

void AppendEscape(std::string& out, uint8_t c) {
    const char* digits = "0123456789ABCDEF";
    out += "\\x";
    // The high half comes first: 1Bh gives digits 1 and B, so \x1B.
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

// Converts whole stretches between controls: in "ab", 0Ah, "cd" the control at index 2 sends out
// "ab", then \x0A, and start becomes 3 for the final "cd".
void AppendVisibleCp437(std::string& out, std::string_view cp437) {
    size_t start = 0;
    for (size_t i = 0; i < cp437.size(); ++i) {
        const auto c = static_cast<uint8_t>(cp437[i]);
        if (!IsControl(c)) continue;
        host::AppendCp437AsUtf8(out, cp437.substr(start, i - start));
        AppendEscape(out, c);
        start = i + 1;
    }
    host::AppendCp437AsUtf8(out, cp437.substr(start));
}

std::string VisibleCp437(std::string_view cp437) {
    std::string out;
    AppendVisibleCp437(out, cp437);
    return out;
}

void AppendVisibleHost(std::string& out, std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == 0) {
            out += ' ';
        } else if (IsControl(c)) {
            AppendEscape(out, c);
        } else {
            out += ch;
        }
    }
}

}  // namespace app
