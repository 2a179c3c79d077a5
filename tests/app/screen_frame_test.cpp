// SPDX-License-Identifier: MIT
// The frame around every run, cell by cell at 25 and 50 rows, and the placement routines
// that the setup screens use on it.

#include "app/screen_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "ui/screen_placement.h"

namespace {

using testing_support::ScreenRow;

constexpr uint8_t Grey = 0x07, White = 0x0F;
const std::string Rule(80, '\xC4');
const std::string Blank(80, ' ');
const std::string Title = "KEELSWAP converter II v2.5      by Brenvald";

// A headless screen of the given rows with the frame drawn as a run draws it; the run's
// toolkit.
ui::Toolkit DrawFrame(int rows) {
    testing_support::UseHeadlessConsole(rows);
    ui::Toolkit toolkit = ui::StartToolkit(testing_support::TestConsole(), {});
    ui::RecordFullScreenWindow(toolkit);
    app::DrawScreenFrame(toolkit);
    return toolkit;
}

// The attribute of every cell of a row (1-based), or -1 when they differ.
int RowAttr(int row, int firstCol = 1, int lastCol = 80) {
    const host::ScreenCells& cells = testing_support::TestConsole().Cells();
    const uint8_t attr = cells.At(firstCol - 1, row - 1).attr;
    for (int col = firstCol; col <= lastCol; ++col)
        if (cells.At(col - 1, row - 1).attr != attr) return -1;
    return attr;
}

TEST(ScreenFrame, EveryRowAtTwentyFiveAndFiftyRows) {
    for (int n : {25, 50}) {
        SCOPED_TRACE(n);
        DrawFrame(n);
        EXPECT_EQ(ScreenRow(1), Title + std::string(80 - Title.size(), ' '));
        EXPECT_EQ(RowAttr(1, 1, static_cast<int>(Title.size())), Grey);
        EXPECT_EQ(ScreenRow(2), Rule);
        EXPECT_EQ(RowAttr(2), White);
        for (int row = 3; row <= n - 5; ++row) {
            EXPECT_EQ(ScreenRow(row), Blank) << row;
            EXPECT_EQ(RowAttr(row), White) << row;
        }
        EXPECT_EQ(ScreenRow(n - 4), Rule);
        EXPECT_EQ(RowAttr(n - 4), White);
        for (int row : {n - 3, n - 2}) {
            EXPECT_NE(ScreenRow(row), Blank) << row;
            EXPECT_EQ(RowAttr(row), Grey) << row;
        }
        EXPECT_NE(ScreenRow(n - 3).find("Brenvald"), std::string::npos);
        EXPECT_EQ(ScreenRow(n - 1), Rule);
        EXPECT_EQ(RowAttr(n - 1), White);
        EXPECT_EQ(ScreenRow(n), Blank);

        host::TextConsole& con = testing_support::TestConsole();
        EXPECT_EQ(con.Window(), (host::WindowCorners{0, 2, 79, static_cast<uint8_t>(n - 6)}));
        EXPECT_EQ(con.Cells().cursorCol, 0);
        EXPECT_EQ(con.Cells().cursorRow, 2);
        EXPECT_EQ(con.TextAttr(), White);
    }
}

TEST(ScreenFrame, TheWorkingWindowScrollsBetweenHeaderAndFooter) {
    DrawFrame(25);
    host::TextConsole& con = testing_support::TestConsole();
    for (int i = 0; i < 30; ++i)
        con.WriteLn(" \xFE line " + std::to_string(i));
    EXPECT_EQ(ScreenRow(2), Rule);
    // The last line end left the bottom row empty for the next line.
    EXPECT_EQ(ScreenRow(3).substr(0, 11), " \xFE line 13 ");
    EXPECT_EQ(ScreenRow(19).substr(0, 11), " \xFE line 29 ");
    EXPECT_EQ(ScreenRow(20), Blank);
    EXPECT_EQ(ScreenRow(21), Rule);
}

TEST(ScreenPlacement, ClearRowsThenWriteAtAddressesScreenRows) {
    for (int n : {25, 50}) {
        SCOPED_TRACE(n);
        const ui::Toolkit toolkit = DrawFrame(n);
        host::TextConsole& con = testing_support::TestConsole();
        con.WriteLn("old text");
        ui::ClearRows(toolkit, 2, 19);
        EXPECT_EQ(ScreenRow(3), Blank);
        EXPECT_EQ(ScreenRow(2), Rule);  // rows outside the band stay
        EXPECT_EQ(con.Window(), (host::WindowCorners{0, 0, 79, static_cast<uint8_t>(n - 6)}));
        ui::WriteAt(toolkit, 1, 4, "here");
        EXPECT_EQ(ScreenRow(4).substr(0, 5), "here ");
        EXPECT_EQ(con.WhereX(), 5);
    }
}

TEST(ScreenPlacement, WriteAtOutsideTheWindowWritesAtTheCursor) {
    const ui::Toolkit toolkit = DrawFrame(25);
    host::TextConsole& con = testing_support::TestConsole();
    con.GotoXY(10, 5);  // screen row 7
    ui::WriteAt(toolkit, 1, 30, "past the bottom");
    EXPECT_EQ(ScreenRow(7).substr(9, 15), "past the bottom");
    ui::WriteAt(toolkit, 81, 1, "!");
    EXPECT_EQ(ScreenRow(7)[24], '!');
}

TEST(ScreenPlacement, WaitForKeyRemovesItsRow) {
    const ui::Toolkit toolkit = DrawFrame(25);
    testing_support::HeadlessBackend& backend =
        dynamic_cast<testing_support::HeadlessBackend&>(testing_support::TestConsole().Output());
    backend.PushKey(0x1C0D);
    host::TextConsole& con = testing_support::TestConsole();
    con.WriteLn("above");
    con.GotoXY(1, 3);
    con.WriteLn("below");
    con.GotoXY(1, 2);
    ui::WaitForKey(toolkit);
    EXPECT_TRUE(backend.ScriptEmpty());
    EXPECT_EQ(ScreenRow(3).substr(0, 6), "above ");
    EXPECT_EQ(ScreenRow(4).substr(0, 6), "below ");
    EXPECT_EQ(ScreenRow(20), Blank);
    EXPECT_EQ(ScreenRow(21), Rule);
}

TEST(ScreenPlacement, WaitForKeyTakesAnExtendedKeyWhole) {
    // An F-key or arrow at the prompt must not leave its scan code behind to answer the next
    // prompt (F1's scan code 3Bh would read as ";", Shift+F6's 59h as "Y").
    const ui::Toolkit toolkit = DrawFrame(25);
    testing_support::HeadlessBackend& backend =
        dynamic_cast<testing_support::HeadlessBackend&>(testing_support::TestConsole().Output());
    backend.PushKey(0x5900);  // Shift+F6
    backend.PushKey(0x316E);  // n
    ui::WaitForKey(toolkit);
    EXPECT_EQ(testing_support::TestConsole().ReadKey(), 'n');
}

}  // namespace
