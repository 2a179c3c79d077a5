#pragma once
// In-place editing of one line of text: a label, then a field of fixed width.

#include <cstdint>
#include <string>

#include "ui/toolkit.h"

namespace ui {

constexpr uint8_t FieldFill = 250;  // "·", the cells after the text

// Draws label and field at column, row (1-based, whole screen) and edits value; Enter stores
// the edited text in value, Esc leaves it as it was. The cursor's place and shape are those
// it had before the call.
void EditField(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t length, const std::string& label,
               std::string& value);
// EditField for a value that may be longer than its field (a path): the field shows and edits
// its first length characters; Enter stores the edited text only when it differs from them,
// so a value left as it was, by Enter or Esc, stays whole, and the field then shows all of it.
void EditFieldKeepingWhole(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t length,
                           const std::string& label, std::string& value);

}  // namespace ui
