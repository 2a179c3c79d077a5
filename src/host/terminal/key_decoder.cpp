#include "host/terminal/key_decoder.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "host/console/cp437.h"

namespace host {
namespace {

constexpr char Esc = 0x1B;
constexpr size_t LongestSequence = 64;  // an unterminated sequence longer than this is noise

// Modifier bits as the xterm parameter carries them, minus one.
constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4;

// Keys that are not characters, with their BIOS words plain, with Shift, Ctrl and Alt
// (0: no word; the key is dropped).
enum class Named {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    Ins,
    Del,
    PgUp,
    PgDn,
    Keypad5,
    Enter,
    Backspace,
    Tab,
    Escape
};
struct Words {
    uint16_t plain, shift, ctrl, alt;
};
constexpr std::array<Words, 15> NamedWords = {{
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x4C00, 0x4C35, 0x8F00, 0x0000},  // keypad 5
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
}};

// Alt over Ctrl over Shift, as the PC keyboard handler ranked them.
uint16_t Pick(const Words& w, int mods) {
    if (mods & AltBit) return w.alt;
    if (mods & CtrlBit) return w.ctrl;
    if (mods & ShiftBit) return w.shift;
    return w.plain;
}

uint16_t NamedWord(Named key, int mods) {
    return Pick(NamedWords[static_cast<size_t>(key)], mods);
}

// Function keys 1 to 12.
uint16_t FunctionWord(int n, int mods) {
    if (n >= 11) {
        const auto k = static_cast<uint16_t>(n - 11);
        return Pick({static_cast<uint16_t>((0x85 + k) << 8), static_cast<uint16_t>((0x87 + k) << 8),
                     static_cast<uint16_t>((0x89 + k) << 8), static_cast<uint16_t>((0x8B + k) << 8)},
                    mods);
    }
    const auto k = static_cast<uint16_t>(n);
    return Pick({static_cast<uint16_t>((0x3A + k) << 8), static_cast<uint16_t>((0x53 + k) << 8),
                 static_cast<uint16_t>((0x5D + k) << 8), static_cast<uint16_t>((0x67 + k) << 8)},
                mods);
}

// US-layout scan codes of the printable characters, shifted and unshifted alike.
constexpr std::array<uint8_t, 128> ScanCodes = [] {
    std::array<uint8_t, 128> t{};
    auto row = [&t](const char* unshifted, const char* shifted, uint8_t first) {
        for (uint8_t i = 0; unshifted[i] != 0; ++i) {
            t[static_cast<uint8_t>(unshifted[i])] = static_cast<uint8_t>(first + i);
            t[static_cast<uint8_t>(shifted[i])] = static_cast<uint8_t>(first + i);
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    t[' '] = 0x39;
    return t;
}();

constexpr std::string_view Unshifted = "`1234567890-=[]\\;',./";
constexpr std::string_view Shifted = "~!@#$%^&*()_+{}|:\"<>?";

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The word of a printable ASCII character typed with the modifiers; 0 when it has none.
uint16_t CharWord(char c, int mods) {
    const auto scan = static_cast<uint16_t>(ScanCodes[static_cast<uint8_t>(c)] << 8);
    if (mods & AltBit) {
        if (c == ' ') return 0x3920;
        if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
        if (c == '0' || c == ')') return 0x8100;
        if (c == '-' || c == '_') return 0x8200;
        if (c == '=' || c == '+') return 0x8300;
        return scan;
    }
    if (mods & CtrlBit) {
        if (IsLetter(c)) return static_cast<uint16_t>(scan | ((c | 0x20) - 'a' + 1));
        switch (c) {
            case '2':
            case '@':
                return 0x0300;
            case '6':
            case '^':
                return 0x071E;
            case '-':
            case '_':
                return 0x0C1F;
            case '[':
            case '{':
                return 0x1A1B;
            case ']':
            case '}':
                return 0x1B1D;
            case '\\':
            case '|':
                return 0x2B1C;
            case ' ':
                return 0x3920;
            default:
                break;
        }
    }
    if (mods & ShiftBit) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        if (const size_t i = Unshifted.find(c); i != std::string_view::npos) c = Shifted[i];
    }
    return static_cast<uint16_t>(scan | static_cast<uint8_t>(c));
}

// The application keypad: SS3 p to y are the digits 0 to 9, n the point, o the slash, j the
// star, m the minus, k the plus and M Enter. They give the words of the PC's keypad with
// NumLock on: each key's own scan code with its character, the slash and Enter as the grey
// keys. 0 for any other final.
uint16_t KeypadWord(char final, int mods) {
    constexpr std::array<uint8_t, 10> DigitScans = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                    0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (final >= 'p' && final <= 'y') {
        const auto digit = static_cast<size_t>(final - 'p');
        return static_cast<uint16_t>(DigitScans[digit] << 8 | ('0' + digit));
    }
    switch (final) {
        case 'n':
            return 0x532E;
        case 'o':
            return 0xE02F;
        case 'j':
            return 0x372A;
        case 'm':
            return 0x4A2D;
        case 'k':
            return 0x4E2B;
        case 'M':
            return Pick({0xE00D, 0xE00D, 0xE00A, 0xA600}, mods);
        default:
            return 0;
    }
}

// A typed character beyond ASCII: its code page 437 byte with no scan code, as Alt+keypad
// entry gave it; 0 when code page 437 has no such character (or only a control byte).
uint16_t ForeignWord(char32_t cp) {
    const int b = Cp437FromUnicode(cp);
    return b >= 0x80 ? static_cast<uint16_t>(b) : 0;
}

// A key named by its code point, as modifyOtherKeys and CSI u report it.
uint16_t CodepointWord(long cp, int mods) {
    switch (cp) {
        case 13:
            return NamedWord(Named::Enter, mods);
        case 9:
            return NamedWord(Named::Tab, mods);
        case 8:
        case 127:
            return NamedWord(Named::Backspace, mods);
        case 27:
            return NamedWord(Named::Escape, mods);
        default:
            break;
    }
    if (cp >= 0x20 && cp < 0x7F) return CharWord(static_cast<char>(cp), mods);
    if (cp >= 0x80 && cp <= 0x10FFFF) return ForeignWord(static_cast<char32_t>(cp));
    return 0;
}

// The word of a single control byte (below 20h, or DEL), the modifiers added. The erase
// character is Backspace (0: the terminal has none). BS otherwise is Ctrl+H (the default
// branch); DEL otherwise is Ctrl+Backspace where BS is the erase character, and Backspace
// where neither is.
uint16_t ControlWord(uint8_t b, uint8_t erase, int mods) {
    if (b == erase && erase != 0) return NamedWord(Named::Backspace, mods);
    if (b == 0x7F) return NamedWord(Named::Backspace, erase == 0x08 ? mods | CtrlBit : mods);
    switch (b) {
        case 0x09:
            return NamedWord(Named::Tab, mods);
        case 0x0D:
            return NamedWord(Named::Enter, mods);
        case 0x0A:
            return NamedWord(Named::Enter, mods | CtrlBit);
        case 0x00:
            return CharWord('2', mods | CtrlBit);
        case 0x1C:
            return CharWord('\\', mods | CtrlBit);
        case 0x1D:
            return CharWord(']', mods | CtrlBit);
        case 0x1E:
            return CharWord('6', mods | CtrlBit);
        case 0x1F:
            return CharWord('-', mods | CtrlBit);
        default:
            return CharWord(static_cast<char>('a' + b - 1), mods | CtrlBit);
    }
}

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that begins none.
size_t Utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// One character of UTF-8 at the start of bytes: its length (0 when more bytes are needed)
// and code point (-1 when the bytes are not UTF-8; then the length is 1).
size_t DecodeUtf8(std::string_view bytes, bool complete, long& cp) {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    const size_t n = Utf8Length(lead);
    cp = -1;
    if (n == 0) return 1;
    long value = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if (i >= bytes.size()) return complete ? 1 : 0;
        const auto b = static_cast<uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80) return 1;
        value = (value << 6) | (b & 0x3F);
    }
    cp = value;
    return n;
}

void PushKey(std::vector<InputEvent>& out, uint16_t word) {
    if (word != 0) out.push_back(InputEvent{InputEvent::Kind::Key, word});
}

// The parameters of a CSI sequence: numbers separated by ';', each with ':' sub-fields.
struct Params {
    static constexpr size_t Max = 4;
    std::array<std::array<long, 3>, Max> v{};
    size_t count = 0;
    long At(size_t i, long fallback, size_t sub = 0) const {
        return i < count && v[i][sub] != 0 ? v[i][sub] : fallback;
    }
};

Params ParseParams(std::string_view text) {
    Params p;
    size_t field = 0, sub = 0;
    p.count = text.empty() ? 0 : 1;
    for (char c : text) {
        if (c == ';') {
            ++field, sub = 0;
            if (field < Params::Max) p.count = field + 1;
        } else if (c == ':') {
            ++sub;
        } else if (field < Params::Max && sub < 3 && c >= '0' && c <= '9') {
            long& n = p.v[field][sub];
            if (n < 10000000) n = n * 10 + (c - '0');
        }
    }
    return p;
}

// The modifier bits of an xterm modifier parameter (1 or absent: none).
int Mods(long param) {
    return param > 1 && param <= 16 ? static_cast<int>(param - 1) : 0;
}

// The keys that CSI and SS3 sequences both end in a letter for: the arrows, Home, End, the
// keypad's centre (E) and F1 to F4 (P to S); nothing for another ending.
std::optional<uint16_t> LetterEndingWord(char final, int mods) {
    switch (final) {
        case 'A':
            return NamedWord(Named::Up, mods);
        case 'B':
            return NamedWord(Named::Down, mods);
        case 'C':
            return NamedWord(Named::Right, mods);
        case 'D':
            return NamedWord(Named::Left, mods);
        case 'H':
            return NamedWord(Named::Home, mods);
        case 'F':
            return NamedWord(Named::End, mods);
        case 'E':
            return NamedWord(Named::Keypad5, mods);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return FunctionWord(final - 'P' + 1, mods);
        default:
            return std::nullopt;
    }
}

// The key of a CSI sequence ending in final with the given parameters; 0 when none.
uint16_t CsiWord(const Params& p, char final, int mods) {
    mods |= Mods(p.At(1, 1));
    // A key with a letter final has no first parameter or 1 (CSI 1;5 A); others, such as
    // the cursor position answer CSI row;col R, are not keys.
    if (final != '~' && final != 'u' && p.At(0, 1) != 1) return 0;
    if (const std::optional<uint16_t> word = LetterEndingWord(final, mods)) return *word;
    switch (final) {
        case 'G':
            return NamedWord(Named::Keypad5, mods);
        case 'Z':
            return NamedWord(Named::Tab, mods | ShiftBit);
        case 'u': {
            if (p.At(1, 1, 1) == 3) return 0;  // a key released
            return CodepointWord(p.At(0, 0), mods);
        }
        case '~':
            break;
        default:
            return 0;
    }
    const long n = p.At(0, 0);
    switch (n) {
        case 1:
        case 7:
            return NamedWord(Named::Home, mods);
        case 2:
            return NamedWord(Named::Ins, mods);
        case 3:
            return NamedWord(Named::Del, mods);
        case 4:
        case 8:
            return NamedWord(Named::End, mods);
        case 5:
            return NamedWord(Named::PgUp, mods);
        case 6:
            return NamedWord(Named::PgDn, mods);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return FunctionWord(static_cast<int>(n - 10), mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return FunctionWord(static_cast<int>(n - 11), mods);
        case 23:
        case 24:
            return FunctionWord(static_cast<int>(n - 12), mods);
        case 25:
        case 26:
            return FunctionWord(static_cast<int>(n - 24), mods | ShiftBit);  // Linux console
        case 28:
        case 29:
            return FunctionWord(static_cast<int>(n - 25), mods | ShiftBit);
        case 31:
        case 32:
        case 33:
        case 34:
            return FunctionWord(static_cast<int>(n - 26), mods | ShiftBit);
        case 27:
            return CodepointWord(p.At(2, 0), Mods(p.At(1, 1)) | (mods & AltBit));
        default:
            return 0;
    }
}

}  // namespace

int EscDelayMs() {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr) return 25;
    int ms = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [last, error] = std::from_chars(text, end, ms);
    if (error != std::errc() || last != end || ms < 0) return 25;
    return ms;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
    pending_.append(bytes);
    size_t done = 0;
    while (done < pending_.size()) {
        const size_t n = DecodeOne(std::string_view(pending_).substr(done), false, out);
        if (n == 0) break;
        done += n;
    }
    pending_.erase(0, done);
}

void KeyDecoder::Expire(std::vector<InputEvent>& out) {
    size_t done = 0;
    while (done < pending_.size())
        done += DecodeOne(std::string_view(pending_).substr(done), true, out);
    pending_.clear();
}

size_t KeyDecoder::DecodeOne(std::string_view bytes, bool complete, std::vector<InputEvent>& out) {
    const auto b = static_cast<uint8_t>(bytes[0]);
    if (b != Esc) {
        if (b < 0x20 || b == 0x7F) {
            PushKey(out, ControlWord(b, erase_, 0));
            return 1;
        }
        if (b < 0x7F) {
            PushKey(out, CharWord(static_cast<char>(b), 0));
            return 1;
        }
        long cp = 0;
        const size_t n = DecodeUtf8(bytes, complete, cp);
        if (n > 0 && cp >= 0) PushKey(out, ForeignWord(static_cast<char32_t>(cp)));
        return n;
    }
    if (bytes.size() < 2) {
        if (!complete) return 0;
        PushKey(out, NamedWord(Named::Escape, 0));
        return 1;
    }
    const auto next = static_cast<uint8_t>(bytes[1]);
    if (complete && bytes.size() == 2 && (next == '[' || next == 'O')) {
        PushKey(out, CharWord(static_cast<char>(next), AltBit));  // nothing followed: Alt+[ or Alt+O
        return 2;
    }
    if (next == '[') return DecodeCsi(bytes, 2, false, complete, out);
    if (next == 'O') return DecodeSs3(bytes, 2, false, complete, out);
    if (next == Esc) {
        // ESC ESC [ x is Alt with a sequence (rxvt); ESC ESC alone is Alt+Esc.
        if (bytes.size() < 3 && !complete) return 0;
        if (bytes.size() >= 3 && bytes[2] == '[') return DecodeCsi(bytes, 3, true, complete, out);
        if (bytes.size() >= 3 && bytes[2] == 'O') return DecodeSs3(bytes, 3, true, complete, out);
        PushKey(out, NamedWord(Named::Escape, AltBit));
        return 2;
    }
    // Alt as an ESC prefix on one key. ESC HT is the Linux console's Shift+Tab.
    if (next == '\t' && linuxConsole_) {
        PushKey(out, NamedWord(Named::Tab, ShiftBit));
        return 2;
    }
    if (next < 0x20 || next == 0x7F) {
        PushKey(out, ControlWord(next, erase_, AltBit));
        return 2;
    }
    if (next < 0x7F) {
        PushKey(out, CharWord(static_cast<char>(next), AltBit));
        return 2;
    }
    long cp = 0;
    const size_t n = DecodeUtf8(bytes.substr(1), complete, cp);
    if (n == 0) return 0;
    if (cp >= 0) PushKey(out, ForeignWord(static_cast<char32_t>(cp)));
    return 1 + n;
}

size_t KeyDecoder::DecodeCsi(std::string_view bytes, size_t at, bool alt, bool complete,
                             std::vector<InputEvent>& out) {
    const int mods = alt ? AltBit : 0;
    if (at >= bytes.size()) return complete ? bytes.size() : 0;
    // The Linux console's F1 to F5: CSI [ A to CSI [ E.
    if (bytes[at] == '[') {
        if (at + 1 >= bytes.size()) return complete ? bytes.size() : 0;
        const char f = bytes[at + 1];
        if (f >= 'A' && f <= 'E') PushKey(out, FunctionWord(f - 'A' + 1, mods));
        return at + 2;
    }
    // An X10 mouse report: three bytes follow. Only SGR reports are asked for; drop it.
    if (bytes[at] == 'M') {
        if (at + 4 > bytes.size()) return complete ? bytes.size() : 0;
        return at + 4;
    }
    size_t i = at;
    while (i < bytes.size() && i - at < LongestSequence) {
        const auto c = static_cast<uint8_t>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) break;
        if (c < 0x20 || c > 0x7E) return i;  // broken off: drop what came so far
        ++i;
    }
    if (i - at >= LongestSequence) return i;
    if (i >= bytes.size()) return complete ? bytes.size() : 0;
    const std::string_view body = bytes.substr(at, i - at);
    const char final = bytes[i];
    if (!body.empty() && body[0] == '<') {
        if (final == 'M' || final == 'm') {
            const Params p = ParseParams(body.substr(1));
            if (p.count == 3)
                Mouse(static_cast<int>(p.v[0][0]), static_cast<int>(p.v[1][0]), static_cast<int>(p.v[2][0]),
                      final == 'm', out);
        }
        return i + 1;
    }
    if (body.find_first_not_of("0123456789;:") != std::string_view::npos) return i + 1;  // not a key
    PushKey(out, CsiWord(ParseParams(body), final, mods));
    return i + 1;
}

size_t KeyDecoder::DecodeSs3(std::string_view bytes, size_t at, bool alt, bool complete,
                             std::vector<InputEvent>& out) {
    size_t i = at;
    int param = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - at < 3)
        param = param * 10 + (bytes[i++] - '0');
    if (i >= bytes.size()) return complete ? bytes.size() : 0;
    const int mods = Mods(param) | (alt ? AltBit : 0);
    const char f = bytes[i];
    const std::optional<uint16_t> word = LetterEndingWord(f, mods);
    PushKey(out, word ? *word : KeypadWord(f, mods));
    return i + 1;
}

void KeyDecoder::Mouse(int code, int col, int row, bool release, std::vector<InputEvent>& out) {
    if (code & 64) return;  // the wheel: the PC's mouse had none
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.col = col;
    e.row = row;
    const int button = code & 3;
    if (!(code & 32)) {
        if (button == 0) {
            e.leftPressed = !release && !left_;
            left_ = !release;
        } else if (button == 2) {
            e.rightPressed = !release && !right_;
            right_ = !release;
        }
    }
    e.left = left_;
    e.right = right_;
    out.push_back(e);
}

}  // namespace host
