// SPDX-License-Identifier: MIT
// The field editor's key handling on its own: from a state and one key byte to the step the
// screen must take and the text, cursor and mode that follow. The screen-level tests in
// field_editor_test.cpp run the same editor through the key reader and the console.
#include "ui/field_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ui::EditStep;
using ui::FieldEdit;
using ui::KeyByte;

// The key bytes the editor knows: characters as themselves, extended keys as 128 + their scan
// code, and the mouse events.
namespace Byte {
// Home, for example, is scan code 71, so 128 + 71 = 199, and Alt+D is 128 + 32 = 160. Backspace,
// Enter and Esc are their ASCII codes.
constexpr KeyByte Backspace = 8, Enter = 13, Esc = 27, AltD = 160, F1 = 187, Home = 199, Left = 203,
                  Right = 205, End = 207, Ins = 210, Del = 211, Break = 0;
}  // namespace Byte

// A field of five cells.
FieldEdit State(const std::string& text, int position, bool insert = false) {
    FieldEdit edit;
    edit.text = text;
    // Counted from 1 and taken as given. A valid state has it at most one past the text and never
    // beyond the last cell: 1 to 4 for "abc", 1 to 5 for "abcde".
    edit.position = position;
    // Five cells make "abcde" a full field, in which there is no cell after the text for the
    // cursor to stand on.
    edit.length = 5;
    edit.insert = insert;
    return edit;
}

// Each row is one key on one state, so a failure points to a single rule. Some steps are easy to
// change by accident: Home on the first cell still places the cursor while End on the last cell
// does nothing, and a character typed in insert mode into a full field repaints without a change,
// where a character the editor does not accept is refused.
TEST(FieldEditKeys, StateAndKeyGiveStepTextCursorAndMode) {
    const struct {
        const char* what;
        FieldEdit before;
        KeyByte key;
        // Tells the caller what the screen needs, so it is checked apart from the text: Del past
        // the text and a refused key both leave the state alone, yet the first is Nothing and the
        // second is Refuse.
        EditStep step;
        std::string text;
        // Where the cursor stands after the key. Del leaves it in place, so deleting the "c" of
        // "abc" at 3 gives "ab" with the cursor still at 3, now after the text. Backspace takes it
        // one cell left: from 3 in "abc" it removes "b" and gives "ac" at 2.
        int position;
        // The mode after the key. Only Ins changes it, so a row that starts in insert mode with
        // another key has to say true here, even when Alt+D clears the text.
        bool insert = false;
    } cases[] = {
        {"enter stores", State("abc", 2), Byte::Enter, EditStep::Store, "abc", 2},
        {"esc cancels", State("abc", 2), Byte::Esc, EditStep::Cancel, "abc", 2},
        // Cursor movement.
        {"right in the text", State("abc", 2), Byte::Right, EditStep::PlaceCursor, "abc", 3},
        {"right onto the cell after the text", State("abc", 3), Byte::Right, EditStep::PlaceCursor, "abc", 4},
        {"right past the text", State("abc", 4), Byte::Right, EditStep::Nothing, "abc", 4},
        {"right on the last cell", State("abcde", 5), Byte::Right, EditStep::Nothing, "abcde", 5},
        {"left", State("abc", 3), Byte::Left, EditStep::PlaceCursor, "abc", 2},
        {"left on the first cell", State("abc", 1), Byte::Left, EditStep::Nothing, "abc", 1},
        {"pointer left", State("abc", 3), ui::Mouse::Left, EditStep::PlaceCursor, "abc", 2},
        {"pointer right moves as right", State("abc", 3), ui::Mouse::Right, EditStep::PlaceCursor, "abc", 4},
        {"pointer up does nothing", State("abc", 2), ui::Mouse::Up, EditStep::Nothing, "abc", 2},
        {"pointer down", State("abc", 2), ui::Mouse::Down, EditStep::Nothing, "abc", 2},
        {"home", State("abc", 4), Byte::Home, EditStep::PlaceCursor, "abc", 1},
        {"home on the first cell still places", State("abc", 1), Byte::Home, EditStep::PlaceCursor, "abc", 1},
        {"end: after the text", State("abc", 1), Byte::End, EditStep::PlaceCursor, "abc", 4},
        {"end of a full field: its last cell", State("abcde", 2), Byte::End, EditStep::PlaceCursor, "abcde",
         5},
        {"end of an empty field", State("", 1), Byte::End, EditStep::PlaceCursor, "", 1},
        {"end on the last cell", State("abcde", 5), Byte::End, EditStep::Nothing, "abcde", 5},
        // Mode.
        {"ins to insert", State("abc", 2), Byte::Ins, EditStep::ChangeShape, "abc", 2, true},
        {"ins back to overwrite", State("abc", 2, true), Byte::Ins, EditStep::ChangeShape, "abc", 2, false},
        // Deleting.
        {"del at the cursor", State("abc", 2), Byte::Del, EditStep::Repaint, "ac", 2},
        {"del on the last character", State("abc", 3), Byte::Del, EditStep::Repaint, "ab", 3},
        {"del past the text", State("abc", 4), Byte::Del, EditStep::Nothing, "abc", 4},
        {"backspace", State("abc", 3), Byte::Backspace, EditStep::Repaint, "ac", 2},
        {"backspace after the text", State("abc", 4), Byte::Backspace, EditStep::Repaint, "ab", 3},
        {"backspace on the first cell", State("abc", 1), Byte::Backspace, EditStep::Nothing, "abc", 1},
        {"alt+d clears", State("abc", 3, true), Byte::AltD, EditStep::Repaint, "", 1, true},
        // Characters.
        {"overwrite", State("abc", 1), 'x', EditStep::Repaint, "xbc", 2},
        {"after the text", State("abc", 4), 'x', EditStep::Repaint, "abcx", 5},
        {"overwrite the last cell of a full field", State("abcde", 5), 'x', EditStep::Repaint, "abcdx", 5},
        {"insert", State("abc", 2, true), 'x', EditStep::Repaint, "axbc", 3, true},
        {"insert fills the last cell, the cursor stays on it", State("abcd", 5, true), 'x', EditStep::Repaint,
         "abcdx", 5, true},
        {"insert into a full field takes nothing", State("abcde", 1, true), 'x', EditStep::Repaint, "abcde",
         1, true},
        {"blank is a character", State("", 1), ' ', EditStep::Repaint, " ", 2},
        {"tilde is a character", State("", 1), '~', EditStep::Repaint, "~", 2},
        // Refused: the editor beeps.
        {"DEL character", State("abc", 2), 127, EditStep::Refuse, "abc", 2},
        {"control character", State("abc", 2), 31, EditStep::Refuse, "abc", 2},
        {"tab", State("abc", 2), 9, EditStep::Refuse, "abc", 2},
        {"break", State("abc", 2), Byte::Break, EditStep::Refuse, "abc", 2},
        {"F1", State("abc", 2), Byte::F1, EditStep::Refuse, "abc", 2},
        {"a mouse button", State("abc", 2), ui::Mouse::LeftButton, EditStep::Refuse, "abc", 2},
        {"a character above 126", State("abc", 2), 0xE9, EditStep::Refuse, "abc", 2},
    };
    for (const auto& c : cases) {
        // HandleEditKey changes the state it is given, so it works on a copy and leaves the table
        // as it is.
        FieldEdit edit = c.before;
        // A mismatch does not stop the loop, so one run reports the broken rows together, each by
        // its description.
        EXPECT_EQ(ui::HandleEditKey(edit, c.key), c.step) << c.what;
        EXPECT_EQ(edit.text, c.text) << c.what;
        EXPECT_EQ(edit.position, c.position) << c.what;
        EXPECT_EQ(edit.insert, c.insert) << c.what;
        // No key may change the size of the field.
        EXPECT_EQ(edit.length, 5) << c.what;
    }
}

// The text is cut to the field's length and the cursor goes one past it, but not beyond the last
// cell. "abc" in 5 cells puts it at 4; "abcdefg" is cut to "abcde", and the cursor stays at 5
// instead of 6. With no cells the text is empty and the position is still 1, the lowest there is.
TEST(FieldEditKeys, ANewEditCutsTheValueAndPlacesTheCursorAfterIt) {
    const struct {
        std::string value;
        int length;
        std::string text;
        int position;
    } cases[] = {
        {"", 5, "", 1},    {"abc", 5, "abc", 4}, {"abcde", 5, "abcde", 5}, {"abcdefg", 5, "abcde", 5},
        {"abc", 0, "", 1},
    };
    for (const auto& c : cases) {
        const FieldEdit edit = ui::StartEdit(c.value, c.length);
        EXPECT_EQ(edit.text, c.text) << c.value << " in " << c.length;
        EXPECT_EQ(edit.position, c.position) << c.value << " in " << c.length;
        EXPECT_EQ(edit.length, c.length);
        // A new edit starts in overwrite mode.
        EXPECT_FALSE(edit.insert);
    }
}

// A length of 0 has no last cell, so the limits that hold elsewhere could give position 0 or let a
// character in. Text and cursor must stay at "" and 1.
TEST(FieldEditKeys, AFieldOfNoCellsTakesNoCharacter) {
    FieldEdit edit = ui::StartEdit("abc", 0);
    // The state carries over from key to key, so the order matters: "x" is typed in overwrite mode
    // and "y" in insert mode, after Ins. End and Right then try to move the cursor.
    for (const KeyByte key : {KeyByte{'x'}, Byte::Ins, KeyByte{'y'}, Byte::End, Byte::Right}) {
        // The returned step is left unchecked: this test is about the state alone.
        ui::HandleEditKey(edit, key);
        EXPECT_EQ(edit.text, "");
        EXPECT_EQ(edit.position, 1);
    }
}

}  // namespace
