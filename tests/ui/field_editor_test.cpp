// SPDX-License-Identifier: MIT
#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console/text_console.h"
#include "key_reader_fixture.h"
#include "support/key_script.h"
#include "support/test_support.h"
#include "ui/cursor.h"
#include "ui/toolkit.h"

namespace {

using namespace key_script;

// Runs the one-line field editor from scripted keys and checks the stored value, the screen, the
// cursor and the beeps. A test pushes key words into the headless backend, calls EditField or
// EditFieldKeepingWhole, which take them one after another, and then looks at the console. Unused
// cells of a field show the Fill character, which must never get into a value; Filled builds the
// expected cells. Most tables call SetUp again for each row, because console, script and recorded
// tones are shared state that the previous row has used.
const std::string Fill = "\xFA";

// Pads only: "ab" to 4 cells gets two fill characters, and a text already longer than length comes
// back uncut.
std::string Filled(const std::string& text, size_t length) {
    std::string cells = text;
    while (cells.size() < length)
        cells += Fill;
    return cells;
}

// The label "Name: " at column 1, row 5, a field of 10 cells from column 7.
constexpr uint8_t Column = 1, Row = 5, Length = 10, FieldColumn = 7;
const std::string Label = "Name: ";

// Holds the backend, for pushing keys and reading tones, next to the toolkit started on the same
// console. The backend pointer is renewed by each SetUp, so a reference kept from before that call
// must not be used.
class FieldEditor : public testing::Test {
  protected:
    void SetUp() override {
        backend_ = &testing_support::UseHeadlessConsole(25);
        toolkit_ = ui::StartToolkit(testing_support::TestConsole(), ui_testing::UsKeyReader());
        // This position and the shape 3-5 below are unlike anything the editor sets, so a test can
        // tell whether both were put back after the edit.
        testing_support::TestConsole().GotoXY(30, 22);
        ui::SetCursorShape(toolkit_, 3, 5);
    }
    void Push(const Keys& keys) {
        for (uint16_t word : keys)
            backend_->PushKey(word);
    }
    // Edits with the keys; they need not end the edit: the editor's state is then left as the
    // keys made it.
    bool Edit(std::string& value, const Keys& keys, uint8_t length = Length) {
        Push(keys);
        // The backend throws when the editor asks for a key after the script has run out. That is
        // the way to stop in the middle of an edit: false means the editor was still waiting, true
        // that a key ended it.
        try {
            ui::EditField(toolkit_, Column, Row, length, Label, value);
        } catch (const testing_support::ScriptExhausted&) {
            return false;
        }
        return true;
    }
    // Column 7 is index 6 of the row's text.
    std::string FieldCells(size_t count) const {
        return testing_support::ScreenRow(Row).substr(FieldColumn - 1, count);
    }
    // Each beep leaves one entry in the backend's list of tones.
    int Beeps() const { return static_cast<int>(backend_->tones.size()); }
    testing_support::HeadlessBackend* backend_ = nullptr;
    ui::Toolkit toolkit_;
};

struct EditCase {
    const char* what;
    std::string value;
    Keys keys;
    std::string stored;
    int beeps = 0;
};

TEST_F(FieldEditor, KeySequences) {
    const std::string full = "abcdefghij";
    // The cursor starts after the text, or on the last cell when the field is full. So "xy" typed
    // into a full field puts both on cell 10 and leaves "abcdefghiy". In insert mode a full field
    // takes no more and stays silent: "abcdefgh" with "xyz" ends as "abcdefghxy". Words with only
    // a low byte of 128 or more act as the key sharing that byte: 0xA0 clears, "xy" is typed, 0xC7
    // goes home and "z" overwrites, giving "zy".
    const EditCase cases[] = {
        {"empty value stored empty", "", {Word::Enter}, ""},
        {"typed after the text", "abc", Typed("d") + Keys{Word::Enter}, "abcd"},
        {"fill never stored", "", Typed("xyz") + Keys{Word::Enter}, "xyz"},
        {"overwrite at home", "abc", Keys{Word::Home} + Typed("x") + Keys{Word::Enter}, "xbc"},
        {"insert at home", "abc", Keys{Word::Home, Word::Ins} + Typed("x") + Keys{Word::Enter}, "xabc"},
        {"insert toggled back", "abc",
         Keys{Word::Home, Word::Ins, Word::Ins} + Typed("x") + Keys{Word::Enter}, "xbc"},
        {"long value cut", "abcdefghijklmno", {Word::Enter}, full},
        {"full field overwrites its last cell", full, Typed("xy") + Keys{Word::Enter}, "abcdefghiy"},
        {"full field in insert takes nothing", full,
         Keys{Word::Ins, Word::Home} + Typed("x") + Keys{Word::Enter}, full},
        {"insert fills up to the end", "abcdefgh", Keys{Word::Ins} + Typed("xyz") + Keys{Word::Enter},
         "abcdefghxy"},
        {"backspace on the first cell", "abc", {Word::Home, Word::Backspace, Word::Enter}, "abc"},
        {"backspace at the end", "abc", {Word::Backspace, Word::Enter}, "ab"},
        {"backspace in the middle", "abc", {Word::Left, Word::Backspace, Word::Enter}, "ac"},
        {"del past the end", "abc", {Word::Del, Word::Enter}, "abc"},
        {"del at home", "abc", {Word::Home, Word::Del, Word::Enter}, "bc"},
        {"del on a full field's last cell", full, {Word::Del, Word::Enter}, "abcdefghi"},
        {"right stops after the text", "ab", Keys{Word::Right, Word::Right} + Typed("x") + Keys{Word::Enter},
         "abx"},
        {"right stops at the last cell", "abcdefghi",
         Keys{Word::Home} + Keys(12, Word::Right) + Typed("x") + Keys{Word::Enter}, "abcdefghix"},
        {"left and right", "abc", Keys{Word::Left, Word::Left, Word::Right} + Typed("x") + Keys{Word::Enter},
         "abx"},
        {"left stops at the first cell", "ab", Keys(5, Word::Left) + Typed("x") + Keys{Word::Enter}, "xb"},
        {"end after the text", "abc", Keys{Word::Home, Word::End} + Typed("d") + Keys{Word::Enter}, "abcd"},
        {"end of a full field", full, Keys{Word::Home, Word::End} + Typed("x") + Keys{Word::Enter},
         "abcdefghix"},
        {"alt+d clears", "abc", Keys{Word::AltD} + Typed("z") + Keys{Word::Enter}, "z"},
        {"esc keeps the value", "abc", Keys{Word::Backspace} + Typed("xyz") + Keys{Word::Esc}, "abc"},
        {"esc keeps a long value", "abcdefghijklmno", {Word::AltD, Word::Esc}, "abcdefghijklmno"},
        {"tab, break, F1 and 127 beep",
         "ab",
         {Word::Tab, Word::Break, Word::F1, 0x0E7F, Word::Enter},
         "ab",
         4},
        {"control characters beep", "ab", {0x0001, 0x0009, 0x001F, Word::Enter}, "ab", 3},
        {"ctrl+h is backspace", "abc", {Word::CtrlH, Word::Enter}, "ab"},
        {"ctrl+m is enter", "abc", Typed("d") + Keys{Word::CtrlM}, "abcd"},
        {"ctrl+[ is esc", "abc", Typed("d") + Keys{Word::CtrlBracket}, "abc"},
        {"130 moves left, 131 right", "abc", Keys{0x0082, 0x0082, 0x0083} + Typed("x") + Keys{Word::Enter},
         "abx"},
        {"128 and 129 do nothing", "abc", Keys{0x0080, 0x0081} + Typed("d") + Keys{Word::Enter}, "abcd"},
        {"160 clears, 199 goes home", "abc",
         Keys{0x00A0} + Typed("xy") + Keys{0x00C7} + Typed("z") + Keys{Word::Enter}, "zy"},
        {"characters above 126 beep", "ab", {0x00E9, 0x00FF, 0x00C8, Word::Enter}, "ab", 3},
    };
    for (const EditCase& c : cases) {
        // The framework calls SetUp once for the whole test; without this call a row would see the
        // cells and count the beeps of the rows before it.
        SetUp();
        std::string value = c.value;
        ASSERT_TRUE(Edit(value, c.keys)) << c.what;
        EXPECT_EQ(value, c.stored) << c.what;
        // After Esc a value may be longer than the field. The comparison then covers its full
        // length, so all 15 letters have to be on the screen again, not just the first 10.
        EXPECT_EQ(FieldCells(std::max<size_t>(Length, value.size())), Filled(value, Length)) << c.what;
        EXPECT_EQ(Beeps(), c.beeps) << c.what;
        // Keys left over would mean that the edit ended before the script's last key.
        EXPECT_TRUE(backend_->ScriptEmpty()) << c.what;
    }
}

TEST_F(FieldEditor, AValueKeptWholeUnlessWhatTheFieldShowsIsChanged) {
    const std::string whole = "abcdefghijklmno";
    // What counts is the shown text at the end, not whether keys were typed. Of the 15 letters
    // "abcdefghij" is shown; Del takes the j, typing j brings it back, and the value keeps its
    // tail. With x in place of j the shown text differs, so just the 10 cells are stored.
    const EditCase cases[] = {
        {"enter on the shown part", whole, {Word::Enter}, whole},
        {"esc", whole, {Word::AltD, Word::Esc}, whole},
        {"changed and changed back", whole, Keys{Word::Del} + Typed("j") + Keys{Word::Enter}, whole},
        {"changed", whole, Typed("x") + Keys{Word::Enter}, "abcdefghix"},
        {"cleared", whole, {Word::AltD, Word::Enter}, ""},
        {"a short value as ever", "abc", Typed("d") + Keys{Word::Enter}, "abcd"},
    };
    for (const EditCase& c : cases) {
        SetUp();
        std::string value = c.value;
        // Pushed without Edit, so a script that fails to end the edit throws out of the test
        // instead of returning false.
        Push(c.keys);
        ui::EditFieldKeepingWhole(toolkit_, Column, Row, Length, Label, value);
        EXPECT_EQ(value, c.stored) << c.what;
        // The last repaint shows the value as stored, all of it.
        EXPECT_EQ(FieldCells(std::max<size_t>(Length, value.size()) + 1), Filled(value, Length) + " ")
            << c.what;
        EXPECT_TRUE(backend_->ScriptEmpty()) << c.what;
    }
}

TEST_F(FieldEditor, BeepIs500HzFor50Ms) {
    std::string value;
    ASSERT_TRUE(Edit(value, {Word::Tab, Word::Enter}));
    // Stops the test here if nothing sounded, since the next lines index the list.
    ASSERT_EQ(backend_->tones.size(), 1u);
    EXPECT_EQ(backend_->tones[0].hz, 500);
    EXPECT_EQ(backend_->tones[0].ms, 50);
    backend_->PushKey(Word::Enter);
    ui::EditField(toolkit_, Column, Row, Length, Label, value);  // the tone is off again
    // Neither another edit nor a plain delay may add a second tone.
    testing_support::TestConsole().Delay(10);
    EXPECT_EQ(backend_->tones.size(), 1u);
}

TEST_F(FieldEditor, ColoursOfLabelAndField) {
    std::string value = "ab";
    ASSERT_TRUE(Edit(value, {Word::Enter}));
    const host::ScreenCells& cells = testing_support::TestConsole().Cells();
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(cells.At(col, Row - 1), (host::Cell{static_cast<uint8_t>(Label[col]), 0x0F})) << col;
    // Text and fill cells share one attribute; column 16, just past the field, must be untouched.
    for (int col = 6; col < 16; ++col)
        EXPECT_EQ(cells.At(col, Row - 1).attr, 0x70) << col;
    EXPECT_EQ(cells.At(16, Row - 1), (host::Cell{' ', 0x07}));
}

TEST_F(FieldEditor, CursorWhileEditingAndAfter) {
    const struct {
        const char* what;
        std::string value;
        Keys keys;
        int column;  // of the cursor, whole screen
        uint8_t start, end;
    } cases[] = {
        {"empty value: first cell", "", {}, FieldColumn, 6, 7},
        {"after the text", "abc", {}, FieldColumn + 3, 6, 7},
        {"full field: last cell", "abcdefghij", {}, FieldColumn + 9, 6, 7},
        {"insert shape", "abc", {Word::Ins, Word::Home}, FieldColumn, 4, 7},
        {"normal shape again", "abc", {Word::Ins, Word::Ins}, FieldColumn + 3, 6, 7},
    };
    for (const auto& c : cases) {
        SetUp();
        std::string value = c.value;
        // None of these scripts ends the edit, so the console still holds the cursor as the editor
        // had it while waiting for the next key.
        ASSERT_FALSE(Edit(value, c.keys)) << c.what;
        const host::ScreenCells& cells = testing_support::TestConsole().Cells();
        // The console counts cursor cells from 0, the table from 1.
        EXPECT_EQ(cells.cursorCol + 1, c.column) << c.what;
        EXPECT_EQ(cells.cursorRow + 1, Row) << c.what;
        EXPECT_EQ(cells.cursorStart, c.start) << c.what;
        EXPECT_EQ(cells.cursorEnd, c.end) << c.what;
    }
    SetUp();
    std::string value = "abc";
    // Ins changes the shape first, so getting 3-5 back shows that the editor restores the caller's
    // cursor and does not merely leave it alone.
    ASSERT_TRUE(Edit(value, {Word::Ins, Word::Enter}));
    const host::ScreenCells& cells = testing_support::TestConsole().Cells();
    EXPECT_EQ(cells.cursorCol + 1, 30);
    EXPECT_EQ(cells.cursorRow + 1, 22);
    EXPECT_EQ(cells.cursorStart, 3);
    EXPECT_EQ(cells.cursorEnd, 5);
}

TEST_F(FieldEditor, PlacementOfLabelAndField) {
    const std::string pathLabel = "Name ... : ";
    // Label and field together should end by column 79. The path label has 11 characters, and with
    // 68 cells that makes 79, so it fits only from column 1. "ab" with 5 cells needs 7 columns and
    // moves from 75 to 73. A column of 0 becomes 2, and a row of 0 or below the screen becomes 2.
    // With 69 cells the total is 80, which starts at column 1 all the same.
    const struct {
        const char* what;
        uint8_t column, row, length;
        std::string label;
        int labelColumn, fieldRow;
    } cases[] = {
        {"setup path field", 1, 7, 68, pathLabel, 1, 7},
        {"too far right: last cell on 79", 20, 7, 68, pathLabel, 1, 7},
        {"narrow field moved left", 75, 3, 5, "ab", 73, 3},
        {"column 0", 0, 3, 5, "ab", 2, 3},
        {"row 0", 4, 0, 5, "ab", 4, 2},
        {"row below the screen", 4, 26, 5, "ab", 4, 2},
        {"no label", 4, 9, 5, "", 4, 9},
        {"wider than 79 columns: from column 1", 5, 7, 69, pathLabel, 1, 7},
    };
    for (const auto& c : cases) {
        SetUp();
        std::string value = "v";
        backend_->PushKey(Word::Enter);
        ui::EditField(toolkit_, c.column, c.row, c.length, c.label, value);
        const std::string row = testing_support::ScreenRow(c.fieldRow);
        const auto labelAt = static_cast<size_t>(c.labelColumn - 1);
        EXPECT_EQ(row.substr(labelAt, c.label.size() + c.length), c.label + Filled("v", c.length)) << c.what;
        // Everything left of the label must be blank, or the label was also drawn where the caller
        // had asked for it.
        EXPECT_EQ(row.substr(0, labelAt), std::string(labelAt, ' ')) << c.what;
    }
}

TEST_F(FieldEditor, FieldOfNoCellsTakesNothing) {
    std::string value = "abc";
    ASSERT_TRUE(Edit(
        value, Typed("xy") + Keys{Word::Home, Word::Ins} + Typed("z") + Keys{Word::End, Word::Enter}, 0));
    // The value is cut to the field's length, here to nothing, and the typed characters are
    // dropped without a beep.
    EXPECT_EQ(value, "");
    EXPECT_EQ(Beeps(), 0);
}

TEST(FieldEditorMouse, PointerMovesTheCursor) {
    testing_support::HeadlessBackend& backend = testing_support::UseHeadlessConsole(25, true);
    const ui::Toolkit toolkit = ui::StartToolkit(testing_support::TestConsole(), ui_testing::UsKeyReader());
    const auto report = [](int col, int row) {
        host::InputEvent event{host::InputEvent::Kind::Mouse};
        event.col = col;
        event.row = row;
        return event;
    };
    // The first report only fixes where the pointer is.
    backend.PushEvent(report(50, 10));
    // Three cells to the left count as a single step: the cursor moves from behind the c onto it,
    // and x replaces it. Three steps would have given "xbc".
    backend.PushEvent(report(47, 10));  // left
    backend.PushKey('x');
    backend.PushKey(Word::Enter);
    std::string value = "abc";
    ui::EditField(toolkit, Column, Row, Length, Label, value);
    EXPECT_EQ(value, "abx");
    EXPECT_TRUE(backend.tones.empty());
}

}  // namespace
