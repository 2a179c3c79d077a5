#pragma once
// The key reader's initial data. It lies in the settings block's tail (offsets 1144 to
// 1180), so that it is part of the program's initialised data as it always was; nothing
// changes it while the program runs.

#include <cstdint>

namespace base {

struct KeyReaderData {
    uint8_t Reserved;            // no operation acts on it
    uint8_t KeypadCommaAsPoint;  // non-zero: the keypad's comma (word 532Ch) reads as a full stop
    char AltLetterTable[35];     // the US letter keys by scan code 10h to 32h, blanks between rows
};
static_assert(sizeof(KeyReaderData) == 37);

}  // namespace base
