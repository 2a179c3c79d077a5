#pragma once
// The backend for a run on a real terminal. The terminal is in raw mode for the run (see
// terminal_session.h); the cells go out through the painter, changes only, in one write per
// flush: at once when the console asks (key waits, delays, the end), and while a log runs
// at most about 60 times a second. Input is read from the terminal and decoded into BIOS key
// words and mouse reports. No alternate screen: the last screen stays after the run.

#include <deque>
#include <string>

#include "host/console/backend.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/screen_painter.h"

namespace host {

struct TerminalSize {
    int columns = 0, rows = 0;
};
// The size of the terminal on fd; false when fd is no terminal.
bool ReadTerminalSize(int fd, TerminalSize& size);

class TerminalBackend : public Backend {
  public:
    // termFd: the terminal, read for input and put into raw mode; outFd: where the screen
    // goes; rows: the screen's rows for the run. The session begins here.
    TerminalBackend(int termFd, int outFd, int rows);
    // Shows the last screen and ends the session.
    ~TerminalBackend() override;

    int Rows() const override { return rows_; }
    void Show(const ScreenCells& cells, bool urgent) override;
    bool NextEvent(InputEvent& event, int timeoutMs) override;
    bool HasMouse() const override { return !linuxConsole_; }
    void Tone(int hz, int ms) override;
    void Pause(int ms) override;
    void TextLine(std::string_view) override {}
    bool Draws() const override { return true; }
    bool Monochrome() const override { return monochrome_; }

  private:
    void Flush(const ScreenCells& cells);
    // Takes in a resize or a resume: the next paint draws the screen again whole. True when
    // one was asked for.
    bool RedrawIfAsked();
    void Send(const std::string& bytes);

    int termFd_, outFd_, rows_;
    bool linuxConsole_, monochrome_;
    int escDelayMs_;
    ScreenPainter painter_;
    KeyDecoder decoder_;
    std::deque<InputEvent> queued_;
    std::string out_;
    const ScreenCells* lastCells_ = nullptr;
    bool held_ = false;  // cells shown but not yet sent
    // The clock is read about once a frame: shows held since the last frame sent, and the
    // count of them at which it is read next.
    int heldShows_ = 0;
    int clockAfter_ = 1;
    long lastFlushUs_ = 0;  // monotonic time of the last flush
    long escSinceMs_ = -1;  // when the decoder began to wait for the rest of a sequence
    bool inputClosed_ = false;
};

}  // namespace host
