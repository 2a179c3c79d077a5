#pragma once
// The ground for the setup screens' tests: the settings of this run kept and put back, a
// recording headless console of the given rows, the toolkit started, the whole-screen
// window recorded and the working window current, as the main flow leaves them.

#include <gtest/gtest.h>

#include <vector>

#include "config/config_block.h"
#include "config/shipped_config.h"
#include "setup/screen_recorder.h"
#include "support/key_script.h"
#include "ui/screen_placement.h"
#include "ui/toolkit_start.h"

namespace setup_testing {

// The setup tests speak in key words and typed text.
using namespace key_script;

class SetupScreenTest : public testing::Test {
  protected:
    void SetUp() override { StartScreen(25); }
    void TearDown() override { config::TheConfig = saved_; }

    void StartScreen(int rows) {
        recorder_ = &UseScreenRecorder(rows);
        ui::StartToolkit(config::ShippedConfigBlock().Tail.KeyReader);
        ui::RecordFullScreenWindow();
        host::Console().TextColor(15);
        host::Console().SetWindow(ui::WorkingWindow());
        host::Console().ClrScr();
    }
    void Push(const Keys& words) {
        for (uint16_t w : words)
            recorder_->PushKey(w);
    }
    void Push(uint16_t word, int times = 1) {
        for (int i = 0; i < times; ++i)
            recorder_->PushKey(word);
    }
    const Shot& AtKey(size_t n) const { return recorder_->atKeys.at(n); }
    size_t KeysTaken() const { return recorder_->atKeys.size(); }

    ScreenRecorder* recorder_ = nullptr;

  private:
    config::ConfigBlock saved_ = config::TheConfig;
};

}  // namespace setup_testing
