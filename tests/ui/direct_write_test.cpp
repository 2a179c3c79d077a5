// SPDX-License-Identifier: MIT
#include "ui/direct_write.h"

#include <gtest/gtest.h>

#include "host/console/text_console.h"
#include "support/test_support.h"

namespace {

// Checks the attribute byte, the choice of video segment and the writing of text straight into
// screen cells. The tests set up a headless console, write through the toolkit and compare single
// cells or whole rows afterwards. Cells are stored from 0 while the toolkit counts from 1, so
// CellAt subtracts one from both column and row. The backend's count of shows tells whether a
// write reached the display at all.
const host::Cell& CellAt(int column, int row) {
    return testing_support::TestConsole().Cells().At(column - 1, row - 1);
}

TEST(MakeAttr, ForegroundLowBackgroundHigh) {
    // The background goes into the high four bits and the result is cut to a byte: 17 on 2 is 0x11
    // with 0x20, so 0x31, while 16 as background gives 0x100, of which 0x00 remains.
    const struct {
        uint8_t foreground, background, expected;
    } cases[] = {
        {0, 7, 0x70},  {15, 0, 0x0F},  {7, 0, 0x07},  {14, 1, 0x1E},
        {0, 8, 0x80},  {15, 15, 0xFF}, {16, 0, 0x10},  // nothing limits an argument to its range
        {0, 16, 0x00}, {17, 2, 0x31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::MakeAttr(c.foreground, c.background), c.expected)
            << int(c.foreground) << " on " << int(c.background);
}

// The terminal decides the case.
TEST(DetectVideo, MonochromeTerminalGivesTheMonochromeCaseAnyOtherTheColourCase) {
    const struct {
        bool monochrome;
        uint16_t segment;
    } cases[] = {
        {true, ui::MonoSegment},
        {false, ui::ColourSegment},
    };
    for (const auto& c : cases) {
        testing_support::UseHeadlessConsole().monochrome = c.monochrome;
        EXPECT_EQ(ui::DetectVideoSegment(testing_support::ToolkitOnTestConsole()), c.segment) << c.monochrome;
        EXPECT_EQ(ui::StartToolkit(testing_support::TestConsole(), {}).videoSegment, c.segment)
            << c.monochrome;
    }
}

TEST(WriteDirect, CellsWithAttributeCursorUntouched) {
    testing_support::HeadlessBackend& backend = testing_support::UseHeadlessConsole();
    // Puts the cursor away from the text, so that a write which moved it would be noticed.
    testing_support::TestConsole().GotoXY(5, 5);
    // Counted after the cursor move, so that only the write can raise it.
    const int shows = backend.shows;
    ui::WriteDirect(testing_support::ToolkitOnTestConsole(), 3, 2, 0x70, "ab\xFA");
    EXPECT_EQ(CellAt(2, 2), (host::Cell{' ', 0x07}));
    EXPECT_EQ(CellAt(3, 2), (host::Cell{'a', 0x70}));
    EXPECT_EQ(CellAt(4, 2), (host::Cell{'b', 0x70}));
    EXPECT_EQ(CellAt(5, 2), (host::Cell{0xFA, 0x70}));
    EXPECT_EQ(CellAt(6, 2), (host::Cell{' ', 0x07}));
    EXPECT_EQ(testing_support::TestConsole().WhereX(), 5);
    EXPECT_EQ(testing_support::TestConsole().WhereY(), 5);
    EXPECT_GT(backend.shows, shows);
}

TEST(WriteDirect, PastColumn80IntoNextRow) {
    testing_support::UseHeadlessConsole();
    // Columns 78 to 80 take "123"; "45" goes on at column 1 of row 4 with the same attribute.
    ui::WriteDirect(testing_support::ToolkitOnTestConsole(), 78, 3, 0x1E, "12345");
    EXPECT_EQ(testing_support::ScreenRow(3).substr(77), "123");
    EXPECT_EQ(testing_support::ScreenRow(4).substr(0, 3), "45 ");
    EXPECT_EQ(CellAt(2, 4).attr, 0x1E);
}

TEST(WriteDirect, StopsAtTheScreensEnd) {
    testing_support::UseHeadlessConsole(25);
    // Only two cells are left on the last row: x and y fill them, and z is dropped instead of
    // wrapping to the top.
    ui::WriteDirect(testing_support::ToolkitOnTestConsole(), 79, 25, 0x0F, "xyz");
    EXPECT_EQ(CellAt(79, 25), (host::Cell{'x', 0x0F}));
    EXPECT_EQ(CellAt(80, 25), (host::Cell{'y', 0x0F}));
    EXPECT_EQ(CellAt(1, 1), (host::Cell{' ', 0x07}));
}

TEST(WriteDirect, EmptyTextWritesNothing) {
    testing_support::HeadlessBackend& backend = testing_support::UseHeadlessConsole();
    // An empty text must not even cause a repaint.
    const int shows = backend.shows;
    ui::WriteDirect(testing_support::ToolkitOnTestConsole(), 1, 1, 0x70, "");
    EXPECT_EQ(CellAt(1, 1), (host::Cell{' ', 0x07}));
    EXPECT_EQ(backend.shows, shows);
}

}  // namespace
