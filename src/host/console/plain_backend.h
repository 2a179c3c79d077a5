#pragma once
// The backend for a run whose standard output is not a terminal (a pipe, a file, cron):
// nothing is drawn, each line of text the run writes into its window goes to standard output
// as a UTF-8 line, and no key ever comes.

#include <string_view>

#include "host/console/backend.h"
#include "host/system/block_buffer.h"

namespace host {

class PlainBackend : public Backend {
  public:
    explicit PlainBackend(int fd = 1) : fd_(fd) {}
    ~PlainBackend() override;

    int Rows() const override { return 25; }
    void Show(const ScreenCells&, bool urgent) override {
        if (urgent) FlushOutput();
    }
    bool NextEvent(InputEvent&, int) override { return false; }
    bool HasMouse() const override { return false; }
    void Tone(int, int) override {}
    void Pause(int ms) override;
    void TextLine(std::string_view line) override;
    bool TakeLine(std::string_view line) override;
    bool Draws() const override { return false; }

    void FlushOutput();

  private:
    int fd_;
    BlockBuffer pending_;  // the UTF-8 lines not yet written
};

}  // namespace host
