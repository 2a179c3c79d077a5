#pragma once
// SPDX-License-Identifier: MIT
// Terminal input bytes as the PC's keyboard and mouse drivers delivered them. A terminal
// sends keys as bytes: characters as UTF-8, control keys as control bytes, cursor and
// function keys as CSI (ESC [) and SS3 (ESC O) sequences with an optional xterm modifier
// parameter, the application keypad as SS3 sequences, Alt as an ESC prefix, and, where asked
// for, modifyOtherKeys (CSI 27;m;cp ~) and CSI u forms. The decoder turns them into BIOS key
// words (scan code high, character low) of a US layout, and SGR mouse reports into pointer
// reports with the button state kept here.
//
// Two bytes mean different keys on different terminals. BS (08h) and DEL (7Fh): the one that
// is the terminal's erase character is Backspace; where DEL is the erase character, BS is
// Ctrl+H, and where BS is, DEL is Ctrl+Backspace. ESC HT: Shift+Tab on the Linux console
// (its only Shift+Tab), Alt+Tab everywhere else.
//
// It is pure: bytes in, events out. A sequence may arrive in pieces; the bytes that could
// still grow into a longer sequence wait until more come or the caller's Esc timeout passes
// (Expire). A sequence that means nothing here is dropped whole, never typed as characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/console/backend.h"

namespace host {

class KeyDecoder {
  public:
    // eraseByte: the terminal's erase character (termios VERASE), which is Backspace;
    // linuxConsole: the bytes come from the Linux text console.
    explicit KeyDecoder(uint8_t eraseByte = 0x7F, bool linuxConsole = false)
        : erase_(eraseByte), linuxConsole_(linuxConsole) {}

    // Takes the bytes as read; every key and mouse report they complete is appended to out.
    void Feed(std::string_view bytes, std::vector<InputEvent>& out);
    // True when bytes wait for more (an ESC that may begin a sequence).
    bool Waiting() const { return !pending_.empty(); }
    // The Esc timeout passed: the waiting bytes count as they stand (a lone ESC is Esc).
    void Expire(std::vector<InputEvent>& out);

  private:
    // Decodes the event at the start of bytes; returns the bytes used, 0 when it needs more
    // (never when complete is true).
    size_t DecodeOne(std::string_view bytes, bool complete, std::vector<InputEvent>& out);
    size_t DecodeCsi(std::string_view bytes, size_t at, bool alt, bool complete,
                     std::vector<InputEvent>& out);
    size_t DecodeSs3(std::string_view bytes, size_t at, bool alt, bool complete,
                     std::vector<InputEvent>& out);
    void Mouse(int code, int col, int row, bool release, std::vector<InputEvent>& out);

    std::string pending_;
    uint8_t erase_;
    bool linuxConsole_;
    bool left_ = false, right_ = false;
};

// The Esc timeout in milliseconds: ESCDELAY from the environment when it is a number,
// otherwise 25.
int EscDelayMs();

}  // namespace host
