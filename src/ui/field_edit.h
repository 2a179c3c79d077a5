#pragma once
// SPDX-License-Identifier: MIT
// The field editor's state and key handling, apart from any drawing: a work text of at most
// length characters and a cursor position in it, counted from 1.

#include <cstdint>
#include <string>

#include "ui/keyboard.h"

namespace ui {

// What the screen must show after a key.
enum class EditStep { Nothing, PlaceCursor, Repaint, ChangeShape, Refuse, Store, Cancel };

struct FieldEdit {
    std::string text;
    int position = 1;  // 1 to length, at most the text's length + 1
    int length = 0;
    bool insert = false;
};

// The edit state of a value in a field of length cells: the value cut to length, the cursor
// after its end (on the last cell when it fills the field), overwrite mode.
FieldEdit StartEdit(const std::string& value, int length);
// Acts on one key and says what is to be shown.
EditStep HandleEditKey(FieldEdit& edit, KeyByte key);

}  // namespace ui
