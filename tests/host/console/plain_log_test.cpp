// The log of a run without a terminal: what the run writes into its window comes out as
// UTF-8 lines, whatever the mix of control characters, code page 437 bytes and line lengths.
// The expected output is worked out one byte at a time, beside the word-at-a-time scans.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "host/console/cp437.h"
#include "host/console/plain_backend.h"
#include "host/console/text_console.h"
#include "support/test_support.h"

namespace {

// What the plain log must hold for texts written in order and then the end of the run.
std::string ExpectedLog(const std::vector<std::string>& texts) {
    std::string out, line;
    auto endLine = [&] {
        for (char c : line)
            host::AppendUtf8(out, host::Cp437Glyph(static_cast<uint8_t>(c)));
        out += '\n';
        line.clear();
    };
    for (const std::string& text : texts) {
        for (char c : text) {
            if (c == '\n') {
                endLine();
            } else if (c == '\b') {
                if (!line.empty()) line.pop_back();
            } else if (c != '\r' && c != '\a') {
                line += c;
            }
        }
    }
    if (!line.empty()) endLine();
    return out;
}

// The plain log of the texts, each written as it stands or (wholeLines) as a line of its own
// with WriteLn, the way the conversion's progress lines go.
std::string PlainLog(const std::vector<std::string>& texts, bool wholeLines = false) {
    static const testing_support::TempDir dir;
    const std::string path = dir.File("log");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    {
        host::TextConsole console(std::make_unique<host::PlainBackend>(fd));
        for (const std::string& text : texts) {
            if (wholeLines) {
                console.WriteLn(text);
            } else {
                console.Write(text);
            }
        }
        console.Finish();
    }
    ::close(fd);
    return testing_support::ReadText(path);
}

TEST(PlainLog, EachControlCharacterAtEachPlaceInALine) {
    // Printable ASCII, NUL, a glyph below 20h, DEL and high bytes around the control.
    const std::string body = std::string("Area ") + '\0' + "\x01\x7F\xFE\xB3" + "tag.name.long";
    for (const char control : {'\r', '\n', '\b', '\a'}) {
        for (size_t at = 0; at <= body.size(); ++at) {
            std::string text = body;
            text.insert(at, 1, control);
            const std::vector<std::string> texts = {"before", text, "\r\n", "after 8 bytes\r\n"};
            EXPECT_EQ(PlainLog(texts), ExpectedLog(texts)) << "control " << int(control) << " at " << at;
        }
    }
}

TEST(PlainLog, EveryByteValueAtEachPlaceOfAnEightByteRun) {
    for (int b = 0; b < 256; ++b) {
        for (size_t at = 0; at < 9; ++at) {
            std::string text = "0123456789abcdef";
            text[at] = static_cast<char>(b);
            const std::vector<std::string> texts = {text + "\r\n"};
            ASSERT_EQ(PlainLog(texts), ExpectedLog(texts)) << "byte " << b << " at " << at;
        }
    }
}

TEST(PlainLog, ManyLinesAndLinesLongerThanTheBufferComeOutWhole) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back(" \xFE Processing AREA." + std::to_string(i) + std::string(40, '\xDB') + "\r\n");
    texts.push_back(std::string(200000, 'x') + "\r\n");
    texts.push_back(std::string(70000, '\xC4'));  // no line end: the end of the run gives one
    EXPECT_EQ(PlainLog(texts), ExpectedLog(texts));
}

TEST(PlainLog, WholeLinesOfEveryLengthWithAndWithoutControlCharacters) {
    // Each length around the eight-byte words, and at the start, the middle and the end of
    // the line each byte below the blank (the control characters take the general way), the
    // ends of ASCII and bytes of the upper half.
    std::vector<int> bytes = {0x41, 0x7E, 0x7F, 0x80, 0xB3, 0xFE, 0xFF};
    for (int b = 0; b <= 0x20; ++b)
        bytes.push_back(b);
    for (size_t length = 1; length <= 26; ++length) {
        for (const size_t at : {size_t{0}, length / 2, length - 1}) {
            for (const int b : bytes) {
                std::string line = " \xFE Processing tag.name" + std::string(26, '\0');
                line.resize(length);
                line[at] = static_cast<char>(b);
                std::vector<std::string> texts = {"first", line, "last " + line};
                std::vector<std::string> written;
                for (const std::string& text : texts)
                    written.push_back(text + "\r\n");
                ASSERT_EQ(PlainLog(texts, true), ExpectedLog(written))
                    << "length " << length << ", byte " << b << " at " << at;
            }
        }
    }
}

TEST(PlainLog, AWholeLineAfterAnUnfinishedOneEndsIt) {
    const testing_support::TempDir dir;
    const std::string path = dir.File("log");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
        host::TextConsole console(std::make_unique<host::PlainBackend>(fd));
        console.Write("begun ");
        console.WriteLn("and ended");
        console.WriteLn("alone");
        console.Finish();
    }
    ::close(fd);
    EXPECT_EQ(testing_support::ReadText(path), "begun and ended\nalone\n");
}

TEST(Cp437AsUtf8, AppendsToWhatIsThere) {
    std::string out = "x";
    host::AppendCp437AsUtf8(out, std::string("A\0\xFE", 3));
    EXPECT_EQ(out, "xA \u25A0");
}

}  // namespace
