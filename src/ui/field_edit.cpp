// SPDX-License-Identifier: MIT
#include "ui/field_edit.h"

#include <algorithm>

namespace ui {
namespace {

namespace EditKey {
// Extended keys arrive as scan code + 128, as ReadKeyByte delivers them: Home is 47h, 71 + 128 =
// 199.
constexpr KeyByte Backspace = 8, Enter = 13, Esc = 27, AltD = 160, Home = 199, Left = 203, Right = 205,
                  End = 207, Ins = 210, Del = 211;
}

int TextLength(const FieldEdit& edit) {
    return static_cast<int>(edit.text.size());
}

// The cell after the text, or the last cell when the text fills the field.
int EndPosition(const FieldEdit& edit) {
    // With length 5, "abc" gives 4 and "abcde" gives 5; the lower bound of 1 holds even for a
    // field of length 0.
    return std::max(1, TextLength(edit) < edit.length ? TextLength(edit) + 1 : edit.length);
}

size_t Index(int position) {
    return static_cast<size_t>(position - 1);
}

// Overwriting first removes the character under the cursor, which makes room even in a full field;
// in insert mode a full field takes nothing. On the last cell the cursor stays put: "abcde" in 5
// cells, overwritten there with x, becomes "abcdx" with the cursor still at 5.
EditStep PutCharacter(FieldEdit& edit, char ch) {
    if (!edit.insert && edit.position <= TextLength(edit)) edit.text.erase(Index(edit.position), 1);
    if (TextLength(edit) < edit.length) {
        edit.text.insert(Index(edit.position), 1, ch);
        if (edit.position < edit.length) ++edit.position;
    }
    return EditStep::Repaint;
}

EditStep MoveRight(FieldEdit& edit) {
    // The cursor may stand one past the text but no further, so that Index never exceeds the
    // text's size, which insert and erase require.
    if (edit.position >= edit.length || edit.position > TextLength(edit)) return EditStep::Nothing;
    ++edit.position;
    return EditStep::PlaceCursor;
}

EditStep MoveLeft(FieldEdit& edit) {
    if (edit.position <= 1) return EditStep::Nothing;
    --edit.position;
    return EditStep::PlaceCursor;
}

EditStep MoveEnd(FieldEdit& edit) {
    if (edit.position >= edit.length) return EditStep::Nothing;
    edit.position = EndPosition(edit);
    return EditStep::PlaceCursor;
}

EditStep DeleteAtCursor(FieldEdit& edit) {
    if (edit.position > TextLength(edit)) return EditStep::Nothing;
    edit.text.erase(Index(edit.position), 1);
    return EditStep::Repaint;
}

EditStep DeleteBeforeCursor(FieldEdit& edit) {
    if (edit.position <= 1) return EditStep::Nothing;
    // Stepping back first makes the cursor point at the character to remove. In a full "abcde"
    // with the cursor on e, this removes d and leaves the cursor on e at 4.
    --edit.position;
    edit.text.erase(Index(edit.position), 1);
    return EditStep::Repaint;
}

EditStep Clear(FieldEdit& edit) {
    edit.text.clear();
    edit.position = 1;
    return EditStep::Repaint;
}

}  // namespace

FieldEdit StartEdit(const std::string& value, int length) {
    FieldEdit edit;
    edit.length = length;
    edit.text = value.substr(0, static_cast<size_t>(length));
    edit.position = EndPosition(edit);
    return edit;
}

EditStep HandleEditKey(FieldEdit& edit, KeyByte key) {
    switch (key) {
        case EditKey::Enter:
            return EditStep::Store;
        case EditKey::Esc:
            return EditStep::Cancel;
        case EditKey::Right:
        case Mouse::Right:
            return MoveRight(edit);
        case EditKey::Left:
        case Mouse::Left:
            return MoveLeft(edit);
        case EditKey::Home:
            edit.position = 1;
            return EditStep::PlaceCursor;
        case EditKey::End:
            return MoveEnd(edit);
        case EditKey::Ins:
            edit.insert = !edit.insert;
            return EditStep::ChangeShape;
        case EditKey::Del:
            return DeleteAtCursor(edit);
        case EditKey::Backspace:
            return DeleteBeforeCursor(edit);
        case EditKey::AltD:
            return Clear(edit);
        // Vertical mouse movement has no meaning in a one-line field; it is swallowed here because
        // Refuse would make the editor beep.
        case Mouse::Up:
        case Mouse::Down:
            return EditStep::Nothing;
        default:
            break;
    }
    // Mouse buttons, control characters and codes above '~' that no case took are refused, leaving
    // text and cursor unchanged.
    if (key >= ' ' && key <= '~') return PutCharacter(edit, static_cast<char>(key));
    return EditStep::Refuse;
}

}  // namespace ui
