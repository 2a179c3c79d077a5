#pragma once
// The key reader's data as the shipped program holds it: the US letter table, the keypad
// comma read as a full stop.

#include <cstring>

#include "base/key_reader_data.h"

namespace ui_testing {

inline base::KeyReaderData UsKeyReader(bool commaAsPoint = true, const char* letters = nullptr) {
    base::KeyReaderData data{};
    data.KeypadCommaAsPoint = commaAsPoint ? 1 : 0;
    std::memcpy(data.AltLetterTable, letters ? letters : "QWERTYUIOP    ASDFGHJKL     ZXCVBNM",
                sizeof data.AltLetterTable);
    return data;
}

}  // namespace ui_testing
