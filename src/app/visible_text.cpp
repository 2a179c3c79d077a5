// SPDX-License-Identifier: MIT
#include "app/visible_text.h"

#include "host/console/cp437.h"

namespace app {
namespace {

bool IsControl(uint8_t c) {
    return (c < 0x20 && c != 0) || c == 0x7F;
}

void AppendEscape(std::string& out, uint8_t c) {
    const char* digits = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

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

namespace {

// The length of the valid UTF-8 sequence at the start of text (no overlong form, no
// surrogate, nothing above U+10FFFF); 0 when none begins there.
size_t Utf8SequenceAt(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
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
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void AppendHex(std::string& out, const char* prefix, uint8_t c) {
    const char* digits = "0123456789ABCDEF";
    out += prefix;
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

bool AppendEscapedUtf8(std::string& out, std::string_view text) {
    bool escaped = false;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceAt(text.substr(i));
        const auto c = static_cast<uint8_t>(text[i]);
        if (length == 0) {
            AppendHex(out, "\\x", c);
            escaped = true;
            ++i;
            continue;
        }
        const bool c1 = length == 2 && c == 0xC2 && static_cast<uint8_t>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            AppendHex(out, "\\u00", c1 ? static_cast<uint8_t>(text[i + 1]) : c);
            escaped = true;
        } else if (c == '\\') {
            out += "\\\\";
            escaped = true;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return escaped;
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
