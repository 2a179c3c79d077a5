// SPDX-License-Identifier: MIT
#include "host/console/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "host/console/byte_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

// Code page 437 as the PC drew it: the C0 positions and 7Fh show their glyphs, and NUL is
// drawn as a blank.
constexpr std::array<char32_t, 256> Glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, uint8_t> map;
        for (int b = 255; b >= 1; --b)
            map[Glyphs[static_cast<size_t>(b)]] = static_cast<uint8_t>(b);
        return map;
    }();
    return table;
}

// Eight bytes of text (the first lowest) as shown where they are printable ASCII (20h-7Eh,
// their own glyphs) or NUL (shown as a blank), and the marks of the other bytes, exact up to
// the first of them.
struct AsciiWord {
    uint64_t shown;
    uint64_t other;
};
AsciiWord LookAt(const char* in) {
    const uint64_t word = LoadLeWord(in);
    const uint64_t shown = word | (ZeroBytes(word) >> 2);  // a NUL's 80h mark shifted to 20h, a blank
    return {shown, NotPrintableAscii(shown)};
}

// How many of the word's first `size` bytes, from the first on, are shown as themselves.
size_t RunOf(uint64_t other, size_t size) {
    const size_t run = other == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(other)) / 8;
    return run < size ? run : size;
}

}  // namespace

char32_t Cp437Glyph(uint8_t c) {
    return Glyphs[c];
}

int Cp437FromUnicode(char32_t cp) {
    const auto& table = ReverseTable();
    const auto it = table.find(cp);
    return it == table.end() ? -1 : it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Every byte's UTF-8 form, made once: the log of a large run goes through here.
struct Utf8Form {
    char bytes[4];
    uint8_t size;
};
constexpr auto Forms = [] {
    std::array<Utf8Form, 256> table{};
    for (size_t b = 0; b < 256; ++b) {
        const char32_t cp = Glyphs[b];
        Utf8Form& f = table[b];
        if (cp < 0x80) {
            f = {{static_cast<char>(cp)}, 1};
        } else if (cp < 0x800) {
            f = {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))}, 2};
        } else {
            f = {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (cp & 0x3F))},
                 3};
        }
    }
    return table;
}();

#if defined(__SSE2__)
// Sixteen bytes as LookAt takes eight, at once: their UTF-8 stored at out (sixteen bytes of
// room), and how many of them from the first on are shown as themselves.
size_t AsciiRun16(const char* in, char* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i nul = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
    const __m128i shown = _mm_or_si128(bytes, _mm_and_si128(nul, _mm_set1_epi8(0x20)));
    // 20h to 7Eh as signed bytes: above 1Fh and below 7Fh (80h and up are negative).
    const __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi8(shown, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(shown, _mm_set1_epi8(0x7F)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), shown);
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xFFFFu;
    return other == 0 ? 16 : static_cast<size_t>(__builtin_ctz(other));
}
#endif

// A byte that is not shown as itself: null where the console acts on it (with StopAtControl),
// else its UTF-8 form through the table, and the place after it.
template <bool StopAtControl>
char* PutOther(uint8_t c, char* out) {
    if (StopAtControl && IsConsoleControl(c)) return nullptr;
    const Utf8Form& f = Forms[c];
    std::memcpy(out, f.bytes, 4);
    return out + f.size;
}

// The conversion, or (with StopAtControl) null at the first character a console acts on.
// Runs of ASCII go sixteen (SSE2) or eight bytes at a time; the other bytes one by one
// through the table.
template <bool StopAtControl>
char* Convert(std::string_view text, char* out) {
    const char* in = text.data();
    const char* const end = in + text.size();
#if defined(__SSE2__)
    // While sixteen bytes are left, in a loop of their own: the log's lines of a large run.
    while (end - in >= 16) {
        const size_t run = AsciiRun16(in, out);  // room: the 16 bytes left need 49
        in += run;
        out += run;
        if (run == 16) continue;
        out = PutOther<StopAtControl>(static_cast<uint8_t>(*in++), out);
        if (StopAtControl && out == nullptr) return nullptr;
    }
#endif
    while (in != end) {
        const auto left = static_cast<size_t>(end - in);
        size_t run = 0;
        size_t looked = 0;  // the bytes the word tests looked at
        if (left >= 8) {
            const AsciiWord w = LookAt(in);
            StoreLeWord(out, w.shown);  // room: the 8 bytes left need 25
            run = RunOf(w.other, 8);
            looked = 8;
        } else if (text.size() >= 8 && left >= 3) {
            // The last bytes: the word that ends with them, whose first bytes were done
            // already (a mark there may mark the later ones too, which only costs time).
            const unsigned done = 8 * static_cast<unsigned>(8 - left);
            const AsciiWord w = LookAt(end - 8);
            StoreLeWord(out, w.shown >> done);  // room: 3 * 3 + 1 bytes at least
            run = RunOf(w.other >> done, left);
            looked = left;
        }
        in += run;
        out += run;
        if (run == looked && looked != 0) continue;
        out = PutOther<StopAtControl>(static_cast<uint8_t>(*in++), out);
        if (StopAtControl && out == nullptr) return nullptr;
    }
    return out;
}

}  // namespace

char* Cp437ToUtf8(std::string_view text, char* out) {
    return Convert<false>(text, out);
}

char* Cp437LineToUtf8(std::string_view text, char* out) {
    return Convert<true>(text, out);
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
    const size_t start = out.size();
    out.resize(start + Utf8Room(text.size()));
    out.resize(static_cast<size_t>(Cp437ToUtf8(text, out.data() + start) - out.data()));
}

}  // namespace host
