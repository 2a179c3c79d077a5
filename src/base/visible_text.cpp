// SPDX-License-Identifier: MIT
#include "base/visible_text.h"

namespace base {
namespace {

constexpr const char* Digits = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at the start of text (1 to 4), or 0 when its first
// byte begins none: a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, or a sequence cut short.
size_t Utf8Length(std::string_view text) {
    const auto at = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = at(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return length;
}

void AppendControlEscape(std::string& out, uint8_t code) {
    out += "\\u00";
    out += Digits[code >> 4];
    out += Digits[code & 15];
}

}  // namespace

void AppendByteEscape(std::string& out, uint8_t byte) {
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 15];
}

void AppendVisibleHost(std::string& out, std::string_view text) {
    size_t start = 0;  // the first byte not yet copied
    size_t i = 0;
    const auto flush = [&] { out.append(text.substr(start, i - start)); };
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t length = Utf8Length(text.substr(i));
        if (length == 0) {
            flush();
            AppendByteEscape(out, c);
            start = ++i;
        } else if (c < 0x20 || c == 0x7F) {
            flush();
            AppendControlEscape(out, c);
            start = ++i;
        } else if (c == 0xC2 && static_cast<uint8_t>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls.
            flush();
            AppendControlEscape(out, static_cast<uint8_t>(text[i + 1]));
            start = i += 2;
        } else if (c == '\\') {
            flush();
            out += "\\\\";
            start = ++i;
        } else {
            i += length;
        }
    }
    flush();
}

std::string VisibleHost(std::string_view text) {
    std::string out;
    AppendVisibleHost(out, text);
    return out;
}

}  // namespace base
