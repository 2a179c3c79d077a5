// SPDX-License-Identifier: MIT
#include "ui/leave_question.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "host/console/text_console.h"
#include "ui/cursor.h"
#include "ui/keyboard.h"
#include "ui/screen_placement.h"

namespace ui {
namespace {

// Asks a one-line question over the screen and puts back what it covered. A LeaveOffer hooks
// AskToLeaveSetup into the console's break handler for its lifetime; that calls AskOnBottomRow,
// which saves the row and cursor, reads keys and restores both before the answer is judged.
constexpr std::string_view Question = "Leave the setup without saving? (y/N) ";
constexpr uint8_t QuestionAttr = 0x0F;  // bright white on black, as the setup's text

}  // namespace

// The handler keeps a reference to the toolkit, so the toolkit must outlive the offer.
LeaveOffer::LeaveOffer(const Toolkit& toolkit) {
    host::Console().SetBreakHandler([&toolkit] { AskToLeaveSetup(toolkit); });
}

LeaveOffer::~LeaveOffer() {
    host::Console().SetBreakHandler(nullptr);
}

uint16_t AskOnBottomRow(const Toolkit& toolkit, std::string_view text,
                        const std::function<bool(uint16_t)>& ends) {
    host::TextConsole& con = host::Console();
    host::ScreenCells& cells = con.Cells();
    // Counted from 0: on a 25-row screen fullScreen.bottom is 24, so this is 19, the twentieth
    // row.
    const int row = WorkingWindow(toolkit).bottom;
    std::vector<host::Cell> shown;
    for (int col = 0; col < host::ScreenCells::Columns; ++col)
        shown.push_back(cells.At(col, row));
    const int cursorCol = cells.cursorCol, cursorRow = cells.cursorRow;
    const uint8_t cursorStart = cells.cursorStart, cursorEnd = cells.cursorEnd;
    cells.Fill(0, row, host::ScreenCells::Columns - 1, row, QuestionAttr);
    // One column stays free, so the cursor can stand after the longest text without leaving the
    // row.
    const size_t length = std::min<size_t>(text.size(), host::ScreenCells::Columns - 1);
    for (size_t i = 0; i < length; ++i)
        cells.At(static_cast<int>(i), row) = {static_cast<uint8_t>(text[i]), QuestionAttr};
    cells.cursorCol = static_cast<int>(length);
    cells.cursorRow = row;
    // Comes after the shape was saved, since the screen below may have hidden its cursor.
    NormalCursor(toolkit);
    uint16_t key = ReadConsoleKeyWord();
    // With an empty ends the first key is the answer.
    while (ends && !ends(key))
        key = ReadConsoleKeyWord();
    for (int col = 0; col < host::ScreenCells::Columns; ++col)
        cells.At(col, row) = shown[static_cast<size_t>(col)];
    cells.cursorCol = cursorCol;
    cells.cursorRow = cursorRow;
    cells.cursorStart = cursorStart;
    cells.cursorEnd = cursorEnd;
    con.Flush();
    return key;
}

void AskToLeaveSetup(const Toolkit& toolkit) {
    const uint16_t answer = AskOnBottomRow(toolkit, Question);
    // An extended key has 0 here and so counts as no.
    const auto ch = static_cast<char>(answer & 0xFF);
    if (ch == 'y' || ch == 'Y')
        throw base::RunStop{LeftSetupExitCode, "",
                            "the setup was left with Ctrl+C: nothing saved, nothing converted"};
}

}  // namespace ui
