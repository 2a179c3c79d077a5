// SPDX-License-Identifier: MIT
// Arbitrary terminal input through the key decoder. Besides the sanitizers it checks what
// the decoder promises its callers: the same events whether the bytes come whole or one at
// a time, and nothing left waiting once the Esc timeout has passed.
//
// Input: the first byte is the terminal's erase character, the rest are the bytes read.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/terminal/key_decoder.h"

namespace {

using host::InputEvent;
using host::KeyDecoder;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "key_decoder_fuzzer: %s\n", what);
        std::abort();
    }
}

bool SameEvent(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.keyWord == b.keyWord && a.col == b.col && a.row == b.row &&
           a.left == b.left && a.right == b.right && a.leftPressed == b.leftPressed &&
           a.rightPressed == b.rightPressed;
}

// The events of the bytes fed in pieces of the given size (0: all at once), then the timeout.
std::vector<InputEvent> Decode(uint8_t erase, std::string_view bytes, size_t piece) {
    KeyDecoder decoder(erase);
    std::vector<InputEvent> events;
    if (piece == 0) {
        decoder.Feed(bytes, events);
    } else {
        for (size_t at = 0; at < bytes.size(); at += piece)
            decoder.Feed(bytes.substr(at, piece), events);
    }
    decoder.Expire(events);
    Check(!decoder.Waiting(), "bytes still wait after the timeout");
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t erase = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<InputEvent> whole = Decode(erase, bytes, 0);
    const std::vector<InputEvent> single = Decode(erase, bytes, 1);
    Check(whole.size() == single.size(), "whole and byte by byte give a different number of events");
    for (size_t i = 0; i < whole.size(); ++i)
        Check(SameEvent(whole[i], single[i]), "whole and byte by byte give different events");
    return 0;
}
