#pragma once
// SPDX-License-Identifier: MIT
// The console backend of the tests and the fuzz targets (never of the program): events come from a script,
// the cells are read back by the test, and time does not pass (pauses and tones return at once and are
// recorded).

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/console/backend.h"

namespace testing_support {

class HeadlessBackend : public host::Backend {
  public:
    explicit HeadlessBackend(int rows = 25, bool mouse = false) : rows_(rows), mouse_(mouse) {}

    // Script.
    void PushKey(uint16_t word) { events_.push_back(host::InputEvent{host::InputEvent::Kind::Key, word}); }
    void PushEvent(const host::InputEvent& event) { events_.push_back(event); }
    // A key typed after the next pause, where the keys pushed before it were typed before or
    // during the pause: it comes when the program, the pause over, waits for a key.
    void PushKeyAfterPause(uint16_t word) {
        afterPause_.push_back(host::InputEvent{host::InputEvent::Kind::Key, word});
    }
    // Terminal bytes, decoded as the terminal backend decodes them (the Esc timeout passing
    // at the end of the bytes).
    void PushBytes(std::string_view bytes);
    bool ScriptEmpty() const { return events_.empty() && afterPause_.empty(); }

    // What happened.
    struct Tone {
        int hz, ms;
    };
    std::vector<int> pauses;
    std::vector<Tone> tones;
    std::vector<std::string> lines;
    int shows = 0;

    int Rows() const override { return rows_; }
    void Show(const host::ScreenCells&, bool) override { ++shows; }
    bool NextEvent(host::InputEvent& event, int timeoutMs) override;
    bool HasMouse() const override { return mouse_; }
    void Tone(int hz, int ms) override { tones.push_back({hz, ms}); }
    void Pause(int ms) override {
        pauses.push_back(ms);
        paused_ = true;
    }
    void TextLine(std::string_view line) override { lines.emplace_back(line); }
    bool Draws() const override { return true; }
    bool Monochrome() const override { return monochrome; }
    bool monochrome = false;  // the terminal a test pretends to be

  private:
    int rows_;
    bool mouse_;
    std::deque<host::InputEvent> events_;
    std::deque<host::InputEvent> afterPause_;
    bool paused_ = false;
};

// Thrown when the program waits for a key the script does not hold.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless console: the key script is used up") {}
};

}  // namespace testing_support
