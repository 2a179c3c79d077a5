// SPDX-License-Identifier: MIT
// The cells as terminal output. A small model terminal takes the painter's bytes (cursor
// moves, SGR, clear, UTF-8 with the wrap at the right edge), so the tests compare what the
// terminal would show with the cells, after every paint of a changing screen.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/console/cp437.h"
#include "host/terminal/screen_painter.h"

namespace {

using host::Cell;
using host::PainterStyle;
using host::ScreenCells;
using host::ScreenPainter;

// Both fields are compared as plain text. After a clear the sgr is "0", which Sgr16 never returns,
// so the first paint has to write every cell, blanks included, before ExpectShows can pass.
struct ShownCell {
    std::string glyph = " ";
    std::string sgr;
};

// What a terminal of the given size shows after the bytes.
class ModelTerminal {
  public:
    ModelTerminal(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns * rows)) {}

    // Keeps no half-read sequence between calls, so each call must hold whole sequences and whole
    // characters. For "\x1b[5;11H" the scan stops at 'H', and Csi gets "5;11" and 'H'.
    void Take(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                ASSERT_EQ(bytes[i + 1], '[') << i;
                size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E))
                    ++j;
                ASSERT_LT(j, bytes.size());
                Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j + 1;
                continue;
            }
            const auto lead = static_cast<uint8_t>(bytes[i]);
            // The lead byte gives the length in bytes: 0xE2 starts a glyph of three, which then
            // takes a single cell.
            const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // ESC was handled above, so this refuses CR, LF, BS and the like. The painter has to
            // move the cursor with CSI sequences, as the model has no other movement.
            ASSERT_GE(lead, 0x20) << "control byte " << int(lead);
            Put(bytes.substr(i, n));
            i += n;
        }
    }
    const ShownCell& At(int c, int r) const { return cells_[size_t(r * columns_ + c)]; }
    int col = 0, row = 0;
    std::string cursorShape;
    bool cursorVisible = true;

  private:
    // The wrap is deferred: a glyph in the last column leaves the cursor there, and only the next
    // glyph moves to the next row. The bottom right cell can so be filled without moving anything.
    // The model never scrolls; a wrap on the last row goes back to its first column and overwrites
    // it.
    void Put(const std::string& glyph) {
        if (wrapPending_) {
            col = 0;
            row = std::min(row + 1, rows_ - 1);
            wrapPending_ = false;
        }
        cells_[size_t(row * columns_ + col)] = {glyph, sgr_};
        if (col + 1 < columns_) {
            ++col;
        } else {
            wrapPending_ = true;
        }
    }
    void Csi(const std::string& params, char final) {
        // Every sequence cancels the deferred wrap, even a mere colour change. If a glyph in
        // column 79 is followed by SGR and another glyph, the second one lands on column 79 again,
        // so the painter needs an explicit move there.
        wrapPending_ = false;
        switch (final) {
            case 'H': {
                // The parameters count from 1 and the model from 0: "5;11" becomes row 4, column
                // 10. Without parameters the cursor goes home.
                const size_t semi = params.find(';');
                row = params.empty() ? 0 : std::stoi(params.substr(0, semi)) - 1;
                col = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
                break;
            }
            case 'G':
                col = std::stoi(params) - 1;
                break;
            case 'J':
                // Clears the whole screen whatever the parameter and leaves the cursor where it
                // is. The blanks take the SGR in force, as on terminals that erase with the
                // current background.
                for (ShownCell& c : cells_)
                    c = ShownCell{" ", sgr_};
                break;
            case 'm':
                // Replaces the old parameters instead of merging them. This fits only sequences
                // that start with 0 and name the complete state, such as "0;93;44".
                sgr_ = params;
                break;
            case 'q':
                cursorShape = params;
                break;
            case 'c':
                cursorShape = params;
                break;
            case 'h':
                cursorVisible = true;
                break;
            case 'l':
                cursorVisible = false;
                break;
            default:
                FAIL() << "unexpected CSI " << params << final;
        }
    }
    int columns_, rows_;
    std::vector<ShownCell> cells_;
    std::string sgr_;
    // Set only while col is the last column; the next glyph or sequence clears it.
    bool wrapPending_ = false;
};

std::string Glyph(uint8_t ch) {
    std::string s;
    host::AppendUtf8(s, host::Cp437Glyph(ch));
    return s;
}

// The SGR parameters that show attr on a 16-colour terminal.
std::string Sgr16(uint8_t attr) {
    // PC attributes have blue in bit 0 and red in bit 2, ANSI colours the other way round; green
    // is bit 1 in both. 1Eh has foreground 14, so 90 + 3, and background 1, so 40 + 4: "0;93;44".
    auto ansi = [](int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); };
    // Bit 7 of the attribute is dropped, so it has no part in the expected text.
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    return "0;" + std::to_string((fg >= 8 ? 90 : 30) + ansi(fg & 7)) + ";" + std::to_string(40 + ansi(bg));
}

// The first wrong cell ends the comparison, and the cursor is then not looked at. Columns and rows
// count from 0.
void ExpectShows(const ModelTerminal& term, const ScreenCells& cells, int columns, int rows) {
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const Cell& c = cells.At(col, row);
            ASSERT_EQ(term.At(col, row).glyph, Glyph(c.ch)) << col << "," << row;
            ASSERT_EQ(term.At(col, row).sgr, Sgr16(c.attr)) << col << "," << row;
        }
    EXPECT_EQ(term.col, cells.cursorCol);
    EXPECT_EQ(term.row, cells.cursorRow);
}

TEST(TerminalPainter, TheTerminalShowsTheCellsAfterEveryPaint) {
    ScreenCells cells(25);
    ScreenPainter painter(PainterStyle{});
    painter.SetTerminalSize(80, 25);
    ModelTerminal term(80, 25);
    // The fixed seed gives the same screens in every run. Painter and terminal live through all
    // rounds, so a change missed in one round is still wrong on the terminal in that round's
    // comparison.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // Rounds 0, 5, 10 and so on make 2000 random writes, one per cell on average, though some
        // cells are hit twice and others not at all. Rounds such as 3 and 6 change no cell and
        // only move the cursor.
        const int changes = round % 5 == 0 ? 2000 : round % 3;  // a full-screen change or a few cells
        for (int i = 0; i < changes; ++i)
            cells.Linear(int(random() % unsigned(cells.CellCount()))) = {uint8_t(random()),
                                                                         uint8_t(random() & 0x7F)};
        if (round % 4 == 1) cells.ScrollUp(0, 2, 79, 19, 0x0F);
        cells.cursorCol = int(random() % 80);
        cells.cursorRow = int(random() % 25);
        std::string out;
        painter.Paint(cells, out);
        term.Take(out);
        ExpectShows(term, cells, 80, 25);
    }
}

TEST(TerminalPainter, SendsOnlyTheChangesAndSgrOnlyWhenTheAttributeChanges) {
    ScreenCells cells(25);
    ScreenPainter painter(PainterStyle{});
    painter.SetTerminalSize(80, 25);
    std::string out;
    painter.Paint(cells, out);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix:
    // colours reset, cursor home, screen cleared.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);

    out.clear();
    painter.Paint(cells, out);
    EXPECT_EQ(out, "");  // nothing changed, the cursor stayed

    // Three neighbours make one run with a single move to "5;11". The first two have the attribute
    // already in force and need no SGR; the third brings "0;93;44", and its character 00h goes out
    // as a space.
    cells.At(10, 4) = {0xC4, 0x07};
    cells.At(11, 4) = {0xFE, 0x07};
    cells.At(12, 4) = {0x00, 0x1E};
    out.clear();
    painter.Paint(cells, out);
    // The first paint left the attribute 07h in force; the cursor comes back home.
    EXPECT_EQ(out, "\x1b[5;11H\xE2\x94\x80\xE2\x96\xA0\x1b[0;93;44m \x1b[1;1H");
}

TEST(TerminalPainter, EightColourTerminalsShowBrightAsBold) {
    ScreenCells cells(25);
    cells.At(0, 0) = {'A', 0x0F};
    cells.At(1, 0) = {'B', 0x07};
    ScreenPainter painter(PainterStyle{true, false});
    painter.SetTerminalSize(80, 25);
    std::string out;
    painter.Paint(cells, out);
    // The leading 0 of the second sequence is what switches the bold of 'A' off again; without it
    // 'B' would be bright too.
    EXPECT_NE(out.find("\x1b[0;1;37;40mA\x1b[0;37;40mB"), std::string::npos);
}

TEST(TerminalPainter, CursorShapes) {
    struct Case {
        uint8_t start, end;
        bool linux;
        std::string expected;
    };
    // Bit 20h of the start line hides the cursor whatever the other bits say, as 26h shows. The
    // Linux console takes its own shape sequence in place of the "q" one.
    const std::vector<Case> cases = {
        {6, 7, false, "\x1b[4 q\x1b[?25h"}, {12, 13, false, "\x1b[4 q\x1b[?25h"},
        {4, 7, false, "\x1b[2 q\x1b[?25h"}, {8, 13, false, "\x1b[2 q\x1b[?25h"},
        {0x20, 0, false, "\x1b[?25l"},      {0x26, 7, false, "\x1b[?25l"},
        {6, 7, true, "\x1b[?2c\x1b[?25h"},  {4, 7, true, "\x1b[?4c\x1b[?25h"},
    };
    for (const Case& c : cases) {
        ScreenCells cells(25);
        ScreenPainter painter(PainterStyle{false, c.linux});
        painter.SetTerminalSize(80, 25);
        std::string out;
        painter.Paint(cells, out);                 // the default shape, 6-7
        // Flipping the lowest bit makes the last step a real change even for the default shape: 6,
        // then 7, then 6. For 20h the step before is 21h, also hidden, and the hide sequence is
        // still expected again.
        cells.cursorStart = uint8_t(c.start ^ 1);  // a change the painter must see ...
        cells.cursorEnd = c.end;
        out.clear();
        painter.Paint(cells, out);
        cells.cursorStart = c.start;  // ... and then the shape of the case
        out.clear();
        painter.Paint(cells, out);
        EXPECT_EQ(out, c.expected) << int(c.start) << "-" << int(c.end);
        out.clear();
        painter.Paint(cells, out);
        EXPECT_EQ(out, "") << "sent again";
    }
}

TEST(TerminalPainter, ASmallerTerminalGetsWhatFitsAndARedrawAfterResize) {
    ScreenCells cells(25);
    // 80 columns are three alphabets and two letters, so each row starts two letters after the one
    // above and text on the wrong row shows up as a mismatch.
    for (int i = 0; i < cells.CellCount(); ++i)
        cells.Linear(i) = {uint8_t('a' + i % 26), 0x07};
    ScreenPainter painter(PainterStyle{});
    painter.SetTerminalSize(40, 10);
    ModelTerminal small(40, 10);
    std::string out;
    painter.Paint(cells, out);
    small.Take(out);  // a cell past the edge would wrap and overwrite the next row
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 40; ++col)
            ASSERT_EQ(small.At(col, row).glyph, Glyph(cells.At(col, row).ch)) << col << "," << row;

    // The cells stay as they were and the new model starts blank, so the comparison passes only if
    // all 2000 cells are sent again.
    painter.SetTerminalSize(80, 25);
    painter.Invalidate();
    ModelTerminal large(80, 25);
    out.clear();
    painter.Paint(cells, out);
    large.Take(out);
    ExpectShows(large, cells, 80, 25);
}

}  // namespace
