#pragma once
// SPDX-License-Identifier: MIT
// A headless console that keeps the screen as it stood whenever a key was taken in and at
// every pause, so that a test can run a whole dialog on one key script and then look at
// each screen the operator saw.

#include <memory>
#include <string>
#include <vector>

#include "host/console/text_console.h"
#include "support/headless_backend.h"
#include "support/test_support.h"

namespace setup_testing {

struct Shot {
    std::vector<std::string> rows;  // rows[0] is screen row 1
    bool cursorHidden = false;
    int cursorCol = 0, cursorRow = 0;  // 0-based, whole screen
    uint8_t cursorStart = 0, cursorEnd = 0;
    std::string Row(int row) const { return rows.at(static_cast<size_t>(row - 1)); }
};

inline Shot TakeShot() {
    Shot shot;
    const int rows = host::Console().Rows();
    for (int row = 1; row <= rows; ++row)
        shot.rows.push_back(testing_support::ScreenRow(row));
    const host::ScreenCells& cells = host::Console().Cells();
    shot.cursorHidden = (cells.cursorStart & 0x20) != 0;
    shot.cursorCol = cells.cursorCol;
    shot.cursorRow = cells.cursorRow;
    shot.cursorStart = cells.cursorStart;
    shot.cursorEnd = cells.cursorEnd;
    return shot;
}

class ScreenRecorder : public testing_support::HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    std::vector<Shot> atKeys;    // before the n-th key (from 0) was taken in
    std::vector<Shot> atPauses;  // at each pause, before it
    bool NextEvent(host::InputEvent& event, int timeoutMs) override {
        if (ScriptEmpty()) return HeadlessBackend::NextEvent(event, timeoutMs);
        Shot shot = TakeShot();
        const bool taken = HeadlessBackend::NextEvent(event, timeoutMs);
        if (taken) atKeys.push_back(std::move(shot));
        return taken;
    }
    void Pause(int ms) override {
        atPauses.push_back(TakeShot());
        HeadlessBackend::Pause(ms);
    }
};

inline ScreenRecorder& UseScreenRecorder(int rows = 25) {
    auto backend = std::make_unique<ScreenRecorder>(rows);
    ScreenRecorder& ref = *backend;
    host::BindConsole(std::move(backend));
    return ref;
}

}  // namespace setup_testing
