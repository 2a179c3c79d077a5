// SPDX-License-Identifier: MIT
#include "ui/field_editor.h"

#include <algorithm>

#include "host/console/text_console.h"
#include "ui/cursor.h"
#include "ui/direct_write.h"
#include "ui/field_edit.h"
#include "ui/keyboard.h"

namespace ui {
namespace {

constexpr uint8_t FieldAttr = MakeAttr(0, 7);   // black on light grey
constexpr uint8_t LabelAttr = MakeAttr(15, 0);  // bright white on black

constexpr size_t MaxLabel = 80;
constexpr int LastColumn = 80;
constexpr int BeepHz = 500, BeepMs = 50;

struct FieldPlace {
    int column;  // the field's first cell
    int row;
    int length;
};

// Puts the label on the screen and returns where the field follows it.
FieldPlace PlaceField(const Toolkit& toolkit, int column, int row, int length, const std::string& label) {
    const int labelLength = static_cast<int>(label.size());
    if (row < 1 || row > toolkit.screenRows) row = 2;
    if (column == 0) column = 2;
    // The field's last cell goes to column 79; a label and field too wide for the row still
    // begin on the row's first cell.
    if (column + labelLength + length > LastColumn) column = std::max(1, LastColumn - labelLength - length);
    if (!label.empty())
        WriteDirect(toolkit, static_cast<uint8_t>(column), static_cast<uint8_t>(row), LabelAttr, label);
    return {column + labelLength, row, length};
}

void PaintField(const Toolkit& toolkit, const FieldPlace& place, const std::string& text) {
    std::string cells = text;
    if (cells.size() < static_cast<size_t>(place.length))
        cells.append(static_cast<size_t>(place.length) - cells.size(), static_cast<char>(FieldFill));
    WriteDirect(toolkit, static_cast<uint8_t>(place.column), static_cast<uint8_t>(place.row), FieldAttr,
                cells);
}

void PlaceCursor(const Toolkit& toolkit, const FieldPlace& place, const FieldEdit& edit) {
    CursorTo(toolkit, static_cast<uint8_t>(place.column + edit.position - 1),
             static_cast<uint8_t>(place.row));
}

void EditBeep(const Toolkit& toolkit) {
    toolkit.Console().Sound(BeepHz);
    toolkit.Console().Delay(BeepMs);
    toolkit.Console().NoSound();
}

// Runs the edit loop; true when the operator stored the text.
bool RunEdit(const Toolkit& toolkit, const FieldPlace& place, FieldEdit& edit) {
    for (;;) {
        switch (HandleEditKey(edit, ReadKeyByte(toolkit))) {
            case EditStep::Store:
                return true;
            case EditStep::Cancel:
                return false;
            case EditStep::Repaint:
                PaintField(toolkit, place, edit.text);
                PlaceCursor(toolkit, place, edit);
                break;
            case EditStep::PlaceCursor:
                PlaceCursor(toolkit, place, edit);
                break;
            case EditStep::ChangeShape:
                edit.insert ? InsertCursor(toolkit) : NormalCursor(toolkit);
                break;
            case EditStep::Refuse:
                EditBeep(toolkit);
                break;
            case EditStep::Nothing:
                break;
        }
    }
}

// The whole call of either editor; keepWhole: Enter on the shown part unchanged leaves the
// value as it was.
void EditInPlace(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t length,
                 const std::string& label, std::string& value, bool keepWhole) {
    const FieldPlace place = PlaceField(toolkit, column, row, length, label.substr(0, MaxLabel));
    FieldEdit edit = StartEdit(value, length);
    const std::string shown = edit.text;
    uint8_t savedColumn = 0, savedRow = 0, savedStart = 0, savedEnd = 0;
    GetCursor(toolkit, savedColumn, savedRow, savedStart, savedEnd);
    NormalCursor(toolkit);
    PaintField(toolkit, place, edit.text);
    PlaceCursor(toolkit, place, edit);
    if (RunEdit(toolkit, place, edit) && !(keepWhole && edit.text == shown)) value = edit.text;
    // From the value as it now stands, all of it: a longer value runs past the field's end.
    PaintField(toolkit, place, value);
    CursorTo(toolkit, savedColumn, savedRow);
    SetCursorShape(toolkit, savedStart, savedEnd);
}

}  // namespace

void EditField(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t length, const std::string& label,
               std::string& value) {
    EditInPlace(toolkit, column, row, length, label, value, false);
}

void EditFieldKeepingWhole(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t length,
                           const std::string& label, std::string& value) {
    EditInPlace(toolkit, column, row, length, label, value, true);
}

}  // namespace ui
