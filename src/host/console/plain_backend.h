#pragma once
// SPDX-License-Identifier: MIT
// The backend for a run whose standard output is not a terminal (a pipe, a file, cron):
// nothing is drawn, each line of text the run writes into its window goes to standard output
// as a UTF-8 line, and no key ever comes.

#include <string_view>

#include "host/console/backend.h"
#include "host/system/block_buffer.h"

namespace host {

class PlainBackend : public Backend {
  public:
    // writeError, when given, receives the errno of the first write that failed (ENOSPC for
    // one that took nothing), so that the program can end with the lost log's exit code.
    explicit PlainBackend(int fd = 1, int* writeError = nullptr) : fd_(fd), writeError_(writeError) {}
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
    // A closed pipe or a full disk: the log is lost, the conversion goes on, and the end says so.
    void Note(BlockBuffer::Sent sent);

    int fd_;
    int* writeError_;
    BlockBuffer pending_;  // the UTF-8 lines not yet written
};

}  // namespace host
