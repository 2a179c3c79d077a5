// SPDX-License-Identifier: MIT
// Terminal bytes to BIOS key words and mouse reports: tables of byte strings as xterm, tmux
// and the Linux console send them, in one piece and split, with and without the Esc timeout.

#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/console/text_console.h"
#include "support/test_support.h"

namespace {

using host::InputEvent;
using host::KeyDecoder;

std::string Hex(const std::vector<uint16_t>& words) {
    std::string text;
    for (uint16_t w : words) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", w);
        text += buf;
    }
    return text;
}

std::string Printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            text += "ESC";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            text += buf;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// The terminal the bytes come from: its erase character, and whether it is the Linux console.
struct Terminal {
    uint8_t erase = 0x7F;
    bool linuxConsole = false;
};

// The key words of bytes fed in the given pieces, the Esc timeout passing at the end.
std::vector<uint16_t> Words(const std::vector<std::string>& pieces, Terminal terminal = {}) {
    KeyDecoder decoder(terminal.erase, terminal.linuxConsole);
    std::vector<InputEvent> events;
    for (const std::string& piece : pieces)
        decoder.Feed(piece, events);
    decoder.Expire(events);
    std::vector<uint16_t> words;
    for (const InputEvent& e : events) {
        EXPECT_EQ(e.kind, InputEvent::Kind::Key);
        words.push_back(e.keyWord);
    }
    return words;
}

struct Case {
    std::string bytes;
    std::vector<uint16_t> words;
};

void ExpectWords(const std::vector<Case>& cases, Terminal terminal = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Words({c.bytes}, terminal)), Hex(c.words)) << Printable(c.bytes);
        // The same bytes arriving one at a time before the timeout give the same keys.
        std::vector<std::string> singles;
        for (char b : c.bytes)
            singles.emplace_back(1, b);
        EXPECT_EQ(Hex(Words(singles, terminal)), Hex(c.words)) << "byte by byte: " << Printable(c.bytes);
    }
}

TEST(KeyDecoder, CharactersCarryTheirUsScanCodes) {
    ExpectWords({
        {"a", {0x1E61}}, {"A", {0x1E41}},  {"z", {0x2C7A}}, {"1", {0x0231}},          {"!", {0x0221}},
        {"0", {0x0B30}}, {"-", {0x0C2D}},  {"=", {0x0D3D}}, {"[", {0x1A5B}},          {"}", {0x1B7D}},
        {";", {0x273B}}, {"\"", {0x2822}}, {"`", {0x2960}}, {"\\", {0x2B5C}},         {"?", {0x353F}},
        {" ", {0x3920}}, {"Q", {0x1051}},  {"m", {0x326D}}, {"ab", {0x1E61, 0x3062}},
    });
}

TEST(KeyDecoder, ControlBytes) {
    ExpectWords({
        {"\x01", {0x1E01}},  // Ctrl+A
        {"\x03", {0x2E03}},  // Ctrl+C arrives as a key in raw mode
        {"\x1A", {0x2C1A}},  // Ctrl+Z
        {"\r", {0x1C0D}},    // Enter
        {"\n", {0x1C0A}},    // LF is Ctrl+Enter
        {"\t", {0x0F09}},    // Tab
        {std::string(1, '\0'), {0x0300}},
        {"\x1C", {0x2B1C}},
        {"\x1D", {0x1B1D}},
        {"\x1E", {0x071E}},
        {"\x1F", {0x0C1F}},
    });
}

TEST(KeyDecoder, TheTerminalsEraseByteIsBackspace) {
    // Where DEL is the erase character (most terminals, the Linux console), BS is Ctrl+H.
    const Terminal del{0x7F};
    ExpectWords({{"\x7F", {0x0E08}},
                 {"\x08", {0x2308}},
                 {"\x1b\x7F", {0x0E00}},   // Alt+Backspace
                 {"\x1b\x08", {0x2300}}},  // Ctrl+Alt+H: Alt wins
                del);
    // Where BS is, DEL is Ctrl+Backspace (xterm with its Backspace key switched to BS).
    const Terminal bs{0x08};
    ExpectWords({{"\x08", {0x0E08}}, {"\x7F", {0x0E7F}}, {"\x1b\x08", {0x0E00}}, {"\x1b\x7F", {0x0E00}}}, bs);
    // Any other erase character is Backspace, DEL stays Backspace and BS Ctrl+H.
    const Terminal ctrlU{0x15};  // stty erase ^U
    ExpectWords({{"\x15", {0x0E08}}, {"\x7F", {0x0E08}}, {"\x08", {0x2308}}}, ctrlU);
    EXPECT_EQ(Hex(Words({"\x15"})), Hex({0x1615}));  // otherwise Ctrl+U
    // No erase character at all (stty erase undef sets 0): NUL stays Ctrl+2.
    ExpectWords({{std::string(1, '\0'), {0x0300}}, {"\x7F", {0x0E08}}, {"\x08", {0x2308}}}, Terminal{0x00});
    // The Linux console's erase character is DEL; its Ctrl+Backspace sends BS, read as Ctrl+H.
    ExpectWords({{"\x7F", {0x0E08}}, {"\x08", {0x2308}}}, Terminal{0x7F, true});
}

TEST(KeyDecoder, CursorAndEditingKeysInEveryForm) {
    ExpectWords({
        {"\x1b[A", {0x4800}},  {"\x1bOA", {0x4800}},  {"\x1b[B", {0x5000}},  {"\x1b[C", {0x4D00}},
        {"\x1b[D", {0x4B00}},  {"\x1b[H", {0x4700}},  {"\x1bOH", {0x4700}},  {"\x1b[1~", {0x4700}},
        {"\x1b[7~", {0x4700}}, {"\x1b[F", {0x4F00}},  {"\x1b[4~", {0x4F00}}, {"\x1b[8~", {0x4F00}},
        {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}}, {"\x1b[5~", {0x4900}}, {"\x1b[6~", {0x5100}},
        {"\x1b[E", {0x4C00}},  {"\x1b[G", {0x4C00}},  {"\x1bOE", {0x4C00}},  {"\x1b[Z", {0x0F00}},
    });
}

TEST(KeyDecoder, TheApplicationKeypadTypesWhatItsCapsSay) {
    // As tmux and xterm send the keypad after ESC =: the PC keypad's words with NumLock on.
    ExpectWords({
        {"\x1bOp", {0x5230}},
        {"\x1bOq", {0x4F31}},
        {"\x1bOr", {0x5032}},
        {"\x1bOs", {0x5133}},
        {"\x1bOt", {0x4B34}},
        {"\x1bOu", {0x4C35}},
        {"\x1bOv", {0x4D36}},
        {"\x1bOw", {0x4737}},
        {"\x1bOx", {0x4838}},
        {"\x1bOy", {0x4939}},
        {"\x1bOn", {0x532E}},
        {"\x1bOo", {0xE02F}},
        {"\x1bOj", {0x372A}},
        {"\x1bOm", {0x4A2D}},
        {"\x1bOk", {0x4E2B}},
        {"\x1bOM", {0xE00D}},   // keypad Enter: grey Enter
        {"\x1bO5M", {0xE00A}},  // Ctrl+keypad Enter
        {"\x1bO3M", {0xA600}},  // Alt+keypad Enter
        {"\x1bOz", {}},         // no such key
        {"\x1bOw\x1bOp", {0x4737, 0x5230}},
    });
}

TEST(KeyDecoder, ModifierParametersTwoToEight) {
    ExpectWords({
        {"\x1b[1;2A", {0x4800}},  // Shift: grey keys as plain
        {"\x1b[1;3A", {0x9800}},  // Alt
        {"\x1b[1;4A", {0x9800}},  // Shift+Alt: Alt wins
        {"\x1b[1;5A", {0x8D00}},  // Ctrl
        {"\x1b[1;6A", {0x8D00}},  // Shift+Ctrl
        {"\x1b[1;7A", {0x9800}},  // Alt+Ctrl: Alt wins
        {"\x1b[1;8A", {0x9800}},
        {"\x1b[1;5D", {0x7300}},
        {"\x1b[1;5C", {0x7400}},
        {"\x1b[1;5H", {0x7700}},
        {"\x1b[1;3F", {0x9F00}},
        {"\x1b[5;5~", {0x8400}},
        {"\x1b[6;5~", {0x7600}},
        {"\x1b[3;3~", {0xA300}},
        {"\x1b[2;5~", {0x9200}},
        {"\x1bO5A", {0x8D00}},     // SS3 with a modifier
        {"\x1b\x1b[A", {0x9800}},  // rxvt: Alt as an ESC before the sequence
    });
}

TEST(KeyDecoder, FunctionKeys) {
    ExpectWords({
        {"\x1bOP", {0x3B00}},     {"\x1bOS", {0x3E00}},     {"\x1b[15~", {0x3F00}},
        {"\x1b[17~", {0x4000}},   {"\x1b[21~", {0x4400}},   {"\x1b[23~", {0x8500}},
        {"\x1b[24~", {0x8600}},   {"\x1b[1;2P", {0x5400}},  {"\x1b[1;5Q", {0x5F00}},
        {"\x1b[1;3R", {0x6A00}},  {"\x1b[15;2~", {0x5800}}, {"\x1b[21;5~", {0x6700}},
        {"\x1b[24;2~", {0x8800}}, {"\x1b[23;5~", {0x8900}}, {"\x1b[24;3~", {0x8C00}},
        {"\x1bO2P", {0x5400}},    {"\x1b[11~", {0x3B00}},   {"\x1b[14~", {0x3E00}},  // PuTTY
        {"\x1b[[A", {0x3B00}},    {"\x1b[[E", {0x3F00}},                             // Linux console
        {"\x1b[25~", {0x5400}},   {"\x1b[34~", {0x5B00}},  // Linux console Shift+F1, Shift+F8
    });
}

TEST(KeyDecoder, AltAsEscPrefix) {
    ExpectWords({
        {"\x1b"
         "a",
         {0x1E00}},
        {"\x1b"
         "A",
         {0x1E00}},
        {"\x1b"
         "x",
         {0x2D00}},
        {"\x1b"
         "1",
         {0x7800}},
        {"\x1b"
         "9",
         {0x8000}},
        {"\x1b"
         "0",
         {0x8100}},
        {"\x1b"
         "-",
         {0x8200}},
        {"\x1b"
         "=",
         {0x8300}},
        {"\x1b"
         "[",
         {0x1A00}},  // Alt+[ with the timeout
        {"\x1b"
         "O",
         {0x1800}},
        {"\x1b\r", {0x1C00}},
        {"\x1b\x7F", {0x0E00}},
        {"\x1b\t", {0xA500}},    // Alt+Tab
        {"\x1b\x1b", {0x0100}},  // Alt+Esc
        {"\x1b\x03", {0x2E00}},  // Ctrl+Alt+C: Alt wins
    });
}

TEST(KeyDecoder, EscTabIsShiftTabOnlyOnTheLinuxConsole) {
    const Terminal console{0x7F, true};
    ExpectWords({{"\x1b\t", {0x0F00}}, {"\x1b[Z", {0x0F00}}, {"\033a", {0x1E00}}}, console);
    ExpectWords({{"\x1b\t", {0xA500}}, {"\x1b[Z", {0x0F00}}, {"\x1b[9;3u", {0xA500}}});
}

TEST(KeyDecoder, ModifyOtherKeysAndCsiU) {
    ExpectWords({
        {"\x1b[27;5;13~", {0x1C0A}},  // Ctrl+Enter
        {"\x1b[13;5u", {0x1C0A}},
        {"\x1b[27;5;9~", {0x9400}},  // Ctrl+Tab
        {"\x1b[9;5u", {0x9400}},
        {"\x1b[27;5;127~", {0x0E7F}},  // Ctrl+Backspace
        {"\x1b[127;5u", {0x0E7F}},
        {"\x1b[27;6;65~", {0x1E01}},  // Ctrl+Shift+A as tmux reports it
        {"\x1b[65;6u", {0x1E01}},
        {"\x1b[97;3u", {0x1E00}},  // Alt+A
        {"\x1b[97;2u", {0x1E41}},  // Shift+A from the base key
        {"\x1b[49;2u", {0x0221}},  // Shift+1
        {"\x1b[27u", {0x011B}},    // Esc without the timeout
        {"\x1b[97;1:3u", {}},      // a release
        {"\x1b[233u", {0x0082}},   // é
    });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
    ExpectWords({
        {"\xC3\xA9", {0x0082}},      // é
        {"\xC3\xBC", {0x0081}},      // ü
        {"\xE2\x96\xA0", {0x00FE}},  // ■
        {"\xE2\x82\xAC", {}},        // € is not in code page 437
        {"\xE2\x98\xBA", {}},        // ☺ is a glyph of 01h, never Ctrl+A
        {"\xFF", {}},                // not UTF-8
        {"\xC3"
         "a",
         {0x1E61}},                  // a broken sequence: the lead byte goes, the rest stays
        {"\x1b\xC3\xA9", {0x0082}},  // Alt with a foreign character: the character
    });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    ExpectWords({
        {"\x1b[99~", {}},
        {"\x1b[?1;2c", {}},   // a device attributes answer
        {"\x1b[12;40R", {}},  // a cursor position answer, not F3
        {"\x1b[200~", {}},    // bracketed paste start
        {"\x1b[1;5X"
         "a",
         {0x1E61}},  // the letter after it is typed
        {"\x1bOz"
         "b",
         {0x3062}},
        {"\x1b[M !!"
         "c",
         {0x2E63}},              // an X10 mouse report
        {"\x1b[<64;10;5M", {}},  // the wheel
    });
}

TEST(KeyDecoder, SequenceBrokenOffByAControlByte) {
    // An interrupted sequence is dropped; the key that broke it counts.
    EXPECT_EQ(Hex(Words({"\x1b[1;\r"})), Hex({0x1C0D}));
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed("\x1b", events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(decoder.Waiting());
    decoder.Expire(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyWord, 0x011B);
    EXPECT_FALSE(decoder.Waiting());
}

TEST(KeyDecoder, EscThenLetterAfterTheTimeoutIsTwoKeys) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed("\x1b", events);
    decoder.Expire(events);
    decoder.Feed("a", events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keyWord, 0x011B);
    EXPECT_EQ(events[1].keyWord, 0x1E61);
}

TEST(KeyDecoder, SplitReads) {
    struct Split {
        std::vector<std::string> pieces;
        std::vector<uint16_t> words;
    };
    const std::vector<Split> cases = {
        {{"\x1b", "[A"}, {0x4800}},          {{"\x1b[", "1;5", "C"}, {0x7400}},
        {{"\x1b[1", "5~"}, {0x3F00}},        {{"\xE2\x96", "\xA0"}, {0x00FE}},
        {{"x\x1b", "OP"}, {0x2D78, 0x3B00}}, {{"\x1b[A\x1b", "[B"}, {0x4800, 0x5000}},
        {{"\x1b[<0;5", ";7M"}, {}},
    };
    for (const Split& c : cases) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        for (const std::string& p : c.pieces)
            decoder.Feed(p, events);
        EXPECT_FALSE(decoder.Waiting()) << Printable(c.pieces[0]);
        std::vector<uint16_t> words;
        for (const InputEvent& e : events)
            if (e.kind == InputEvent::Kind::Key) words.push_back(e.keyWord);
        EXPECT_EQ(Hex(words), Hex(c.words)) << Printable(c.pieces[0]);
    }
}

TEST(KeyDecoder, SgrMouseReportsKeepTheButtonState) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed("\x1b[<35;10;5M", events);  // motion, no button
    decoder.Feed("\x1b[<0;11;5M", events);   // left press
    decoder.Feed("\x1b[<32;12;6M", events);  // motion with the left button down
    decoder.Feed("\x1b[<2;12;6M", events);   // right press
    decoder.Feed("\x1b[<0;12;6m", events);   // left release
    decoder.Feed("\x1b[<2;12;6m", events);   // right release
    ASSERT_EQ(events.size(), 6u);
    struct Expect {
        int col, row;
        bool left, right, leftPressed, rightPressed;
    };
    const Expect expected[] = {
        {10, 5, false, false, false, false}, {11, 5, true, false, true, false},
        {12, 6, true, false, false, false},  {12, 6, true, true, false, true},
        {12, 6, false, true, false, false},  {12, 6, false, false, false, false},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        const InputEvent& e = events[i];
        EXPECT_EQ(e.kind, InputEvent::Kind::Mouse) << i;
        EXPECT_EQ(e.col, expected[i].col) << i;
        EXPECT_EQ(e.row, expected[i].row) << i;
        EXPECT_EQ(e.left, expected[i].left) << i;
        EXPECT_EQ(e.right, expected[i].right) << i;
        EXPECT_EQ(e.leftPressed, expected[i].leftPressed) << i;
        EXPECT_EQ(e.rightPressed, expected[i].rightPressed) << i;
    }
}

TEST(KeyDecoder, EscDelayFromTheEnvironment) {
    struct Env {
        const char* value;
        int ms;
    };
    for (const Env& e : {Env{nullptr, 25}, Env{"100", 100}, Env{"0", 0}, Env{"fast", 25}, Env{"-5", 25}}) {
        if (e.value == nullptr) {
            ::unsetenv("ESCDELAY");
        } else {
            ::setenv("ESCDELAY", e.value, 1);
        }
        EXPECT_EQ(host::EscDelayMs(), e.ms) << (e.value ? e.value : "unset");
    }
    ::unsetenv("ESCDELAY");
}

TEST(KeyDecoder, AHeadlessScriptOfTerminalBytesReachesTheConsole) {
    testing_support::HeadlessBackend& backend = testing_support::UseHeadlessConsole(25, true);
    backend.PushBytes("\x1b[1;5C\x1b[<0;3;4M\x1bx\x1b");
    host::TextConsole& con = testing_support::TestConsole();
    EXPECT_EQ(con.ReadKeyWord(), 0x7400);
    EXPECT_EQ(con.ReadKeyWord(), 0x2D00);  // the mouse report is taken in on the way
    EXPECT_TRUE(con.TakeButtonPresses(0));
    EXPECT_EQ(con.ReadKeyWord(), 0x011B);
}

}  // namespace
