#pragma once
// The narrow seam between the text console and what stands in for the PC: a backend shows
// the cell buffer, delivers keystrokes as BIOS key words and mouse reports, and makes tones
// and pauses. Two backends of the program implement it: terminal (a real terminal in raw
// mode) and plain (standard output is not a terminal: log lines as UTF-8 text); the tests and
// the fuzz targets have a headless one of their own (tests/support/headless_backend.h).

#include <cstdint>
#include <string_view>

#include "host/console/screen_cells.h"

namespace host {

// One thing the operator did. A mouse report gives the pointer's cell as the terminal saw
// it (1-based) and the button state after the report.
struct InputEvent {
    enum class Kind { Key, Mouse } kind = Kind::Key;
    uint16_t keyWord = 0;  // BIOS word: scan code high, character low
    int col = 0;
    int row = 0;
    bool left = false;  // button held after this report
    bool right = false;
    bool leftPressed = false;  // this report is a press of the button
    bool rightPressed = false;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Screen rows, fixed for the run.
    virtual int Rows() const = 0;
    // Shows the cells. urgent is false for output while a log runs, which a backend may
    // hold back and combine; true at key waits, delays and the end.
    virtual void Show(const ScreenCells& cells, bool urgent) = 0;
    // Waits up to timeoutMs (-1: for ever) for the next event; false when none came.
    virtual bool NextEvent(InputEvent& event, int timeoutMs) = 0;
    virtual bool HasMouse() const = 0;
    virtual void Tone(int hz, int ms) = 0;
    virtual void Pause(int ms) = 0;
    // A line of text (code page 437) that the console's window received, complete with
    // its line end or, at the end of the run, without. Only the plain backend prints it.
    virtual void TextLine(std::string_view line) = 0;
    // A whole line (code page 437, without its line end) written afresh to a console that
    // draws nothing, as one piece: taken as TextLine takes it, and true, when it holds no
    // character that the console acts on (CR, LF, BS, BEL); else nothing is taken. Only the
    // plain backend takes such lines: it makes their UTF-8 in one pass.
    virtual bool TakeLine(std::string_view line) {
        static_cast<void>(line);
        return false;
    }
    // True when the backend draws a screen at all (not plain).
    virtual bool Draws() const = 0;
    // True when the screen shows no colours (the monochrome adapter's case).
    virtual bool Monochrome() const { return false; }
};

}  // namespace host
