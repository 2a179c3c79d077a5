// SPDX-License-Identifier: MIT
#include "ui/cursor.h"

#include <gtest/gtest.h>

#include "host/console/text_console.h"
#include "support/test_support.h"
#include "ui/direct_write.h"

namespace {

// Checks how the toolkit places, shapes, hides and restores the text cursor. Before each test the
// fixture sets up a headless 25-row console and starts a toolkit on it; the test then moves or
// shapes the cursor through ui calls and looks at the result. It looks either at the console's own
// cells or at a CursorReading, which ReadCursor fetches from the shared test console with columns
// and rows counted from 1.
struct CursorReading {
    uint8_t column, row, start, end;
    bool operator==(const CursorReading&) const = default;
};

CursorReading ReadCursor() {
    CursorReading r{};
    ui::GetCursor(testing_support::ToolkitOnTestConsole(), r.column, r.row, r.start, r.end);
    return r;
}

void PrintTo(const CursorReading& r, std::ostream* os) {
    *os << int(r.column) << "," << int(r.row) << " lines " << int(r.start) << "-" << int(r.end);
}

class Cursor : public testing::Test {
  protected:
    void SetUp() override {
        testing_support::UseHeadlessConsole(25);
        toolkit_ = ui::StartToolkit(testing_support::TestConsole(), {});
    }
    ui::Toolkit toolkit_;
};

TEST_F(Cursor, ShapesByVideoSegment) {
    const struct {
        uint16_t segment;
        void (*set)(const ui::Toolkit&);
        uint8_t start, end;
    } cases[] = {
        {ui::ColourSegment, ui::NormalCursor, 6, 7},
        {ui::ColourSegment, ui::InsertCursor, 4, 7},
        {ui::MonoSegment, ui::NormalCursor, 12, 13},
        {ui::MonoSegment, ui::InsertCursor, 8, 13},
    };
    for (const auto& c : cases) {
        // Overrides the segment found at start; the shape follows this field at the time of the
        // call.
        toolkit_.videoSegment = c.segment;
        c.set(toolkit_);
        const host::ScreenCells& cells = testing_support::TestConsole().Cells();
        EXPECT_EQ(cells.cursorStart, c.start) << std::hex << c.segment;
        EXPECT_EQ(cells.cursorEnd, c.end) << std::hex << c.segment;
    }
}

TEST_F(Cursor, HiddenCursorReadsBackAsVisibleOneLine) {
    ui::CursorOff(toolkit_);
    EXPECT_TRUE(testing_support::TestConsole().Cells().CursorHidden());
    const CursorReading hidden = ReadCursor();
    EXPECT_EQ(hidden.start, 0);
    EXPECT_EQ(hidden.end, 0);
    ui::SetCursorShape(toolkit_, hidden.start, hidden.end);
    EXPECT_FALSE(testing_support::TestConsole().Cells().CursorHidden());
}

TEST_F(Cursor, ScanLinesMaskedToFourBits) {
    // 0x36 & 0x0F is 6 and 0x47 & 0x0F is 7.
    ui::SetCursorShape(toolkit_, 0x36, 0x47);
    EXPECT_EQ(ReadCursor(), (CursorReading{1, 1, 6, 7}));
}

TEST_F(Cursor, CursorOnGivesTheShapeOfTheStart) {
    testing_support::UseHeadlessConsole(25);
    ui::SetCursorShape(toolkit_, 3, 5);
    // Has to follow the shape change: 3-5 is noted here, and CursorOn returns to it although
    // InsertCursor set another shape in between.
    ui::InitCursor(toolkit_);
    ui::InsertCursor(toolkit_);
    ui::CursorOff(toolkit_);
    ui::CursorOn(toolkit_);
    EXPECT_EQ(ReadCursor(), (CursorReading{1, 1, 3, 5}));
}

TEST_F(Cursor, WindowPlacesButWholeScreenReadsBack) {
    // The corners count from 0 and belong to the window: 60 columns by 16 rows, with its cell 1,1
    // at screen cell 11,5.
    testing_support::TestConsole().SetWindow({10, 4, 69, 19});
    ui::CursorTo(toolkit_, 1, 1);
    EXPECT_EQ(ReadCursor(), (CursorReading{11, 5, 6, 7}));
    ui::CursorTo(toolkit_, 61, 1);  // outside the window: ignored
    ui::CursorTo(toolkit_, 1, 17);
    EXPECT_EQ(ReadCursor(), (CursorReading{11, 5, 6, 7}));
    ui::CursorTo(toolkit_, 60, 16);
    EXPECT_EQ(ReadCursor(), (CursorReading{70, 20, 6, 7}));
}

TEST_F(Cursor, ScreenRowsFromTheWindowAtStart) {
    EXPECT_EQ(toolkit_.screenRows, 25);
    testing_support::UseHeadlessConsole(50);
    // Takes the row count anew from the console now bound.
    ui::InitCursor(toolkit_);
    EXPECT_EQ(toolkit_.screenRows, 50);
}

}  // namespace
