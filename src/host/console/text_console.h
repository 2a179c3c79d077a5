#pragma once
// SPDX-License-Identifier: MIT
// The text console of the old PC programs, over the cell buffer: a window with settable
// corners (0-based, whole screen), a text attribute, writing with wrap at the window's right
// edge and scrolling at its bottom (CR, LF, BS and BEL keep their control meaning), clear
// window, clear to end of line, delete line, a single-key reader on which an extended key
// reads as two characters (0, then the scan code), the key-waiting test, delay and tone.
//
// It also keeps the mouse as the old driver presented it: a virtual pointer that SetMouseCell
// places, that each reported motion moves by its difference from the previous report, and
// button presses counted per button.
//
// There is one console per run (Console()); the main flow binds it to a backend at start.
// Until then, and once it is unbound again, it has a backend that shows nothing and delivers
// no key.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/console/backend.h"
#include "host/console/screen_cells.h"

namespace host {

struct WindowCorners {
    uint8_t left, top, right, bottom;  // 0-based screen columns and rows, inclusive
    bool operator==(const WindowCorners&) const = default;
};

class TextConsole {
  public:
    // Without a backend (nullptr) the console has the one that shows nothing.
    explicit TextConsole(std::unique_ptr<Backend> backend);

    Backend& Output() { return *backend_; }
    ScreenCells& Cells() { return cells_; }
    int Rows() const { return cells_.Rows(); }

    // Window and colours.
    void SetWindow(WindowCorners w);  // the corners only: the cursor stays where it is
    WindowCorners Window() const { return window_; }
    void TextColor(uint8_t color) {
        attr_ = static_cast<uint8_t>((attr_ & 0x70) | (color & 0x0F) | (color & 0x80));
    }
    void TextBackground(uint8_t color) {
        attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((color & 0x07) << 4));
    }
    uint8_t TextAttr() const { return attr_; }

    // Cursor, 1-based and relative to the window; GotoXY ignores a place outside it.
    void GotoXY(int x, int y);
    int WhereX() const { return cells_.cursorCol - window_.left + 1; }
    int WhereY() const { return cells_.cursorRow - window_.top + 1; }

    // Output of code page 437 text.
    void Write(std::string_view text);
    void WriteLn(std::string_view text = {});
    void ClrScr();
    void ClrEol();
    void DelLine();

    // Keys.
    // Both wait for the key; neither comes when the backend can never deliver one (plain
    // output).
    std::optional<char> ReadKey();          // one character; an extended key reads as 0, then its scan code
    std::optional<uint16_t> ReadKeyWord();  // the next keystroke as a BIOS word
    bool KeyPressed();                      // a key is waiting (never blocks)
    // Takes in every input that has come and drops the keys among it; a Ctrl+C among them
    // still reaches the break handler (below) first.
    void DiscardKeys();
    // Waits up to timeoutMs (-1: for ever) for input of any kind and takes it in; false when
    // nothing came.
    bool WaitInput(int timeoutMs);

    // While a handler is set, Ctrl+C (a key word whose character is 03h) is not queued: the
    // handler runs where the key arrives, inside the key wait or test that took it in, and
    // the wait goes on after it unless it throws. A Ctrl+C during the handler is queued as a
    // key. nullptr: Ctrl+C is a key as any other.
    void SetBreakHandler(std::function<void()> handler) { breakHandler_ = std::move(handler); }

    // Mouse (cells counted from 1).
    bool MousePresent() const { return backend_->HasMouse(); }
    void SetMouseCell(int col, int row);
    void GetMouseState(uint8_t& buttons, int& col, int& row) const;
    bool TakeButtonPresses(int button);  // 0 left, 1 right

    // Sound and time.
    void Sound(int hz) { soundHz_ = hz; }
    void NoSound() { soundHz_ = 0; }
    void Delay(int ms);

    // Shows what is on the cells now (urgent: at once).
    void Flush(bool urgent = true) { backend_->Show(cells_, urgent); }
    // The end of the run: any text of an unfinished line is ended, everything shown.
    void Finish();

  private:
    // Writes the text into the cells (and its lines to the backend), without showing them.
    void Draw(std::string_view text);
    void Control(uint8_t c);  // CR, LF, BS or BEL
    // Output for a backend that draws nothing: only the lines are kept, not the cells.
    void WriteUndrawn(std::string_view text);
    void LineFeed();
    void Take(const InputEvent& event);
    std::unique_ptr<Backend> backend_;
    ScreenCells cells_;
    WindowCorners window_;
    bool draws_;
    uint8_t attr_ = 0x07;
    std::string line_;  // text written since the last line end, for the plain backend
    std::deque<uint16_t> keys_;
    int pendingScan_ = -1;
    int mouseCol_ = 40, mouseRow_ = 13;
    int lastReportCol_ = 0, lastReportRow_ = 0;
    bool left_ = false, right_ = false;
    int presses_[2] = {0, 0};
    int soundHz_ = 0;
    std::function<void()> breakHandler_;
    bool inBreakHandler_ = false;
};

// The console of this run; BindConsole sets it up (the main flow, or a test).
TextConsole& Console();
void BindConsole(std::unique_ptr<Backend> backend);
// Ends the console and its backend (a terminal is given back as it was found); the console
// is then the one that shows nothing again.
void UnbindConsole();

}  // namespace host
