#pragma once
// SPDX-License-Identifier: MIT
// The ground for the setup screens' tests: settings of their own (the shipped ones), a
// recording headless console of the given rows, the toolkit started, the whole-screen
// window recorded and the working window current, as the main flow leaves them.

#include <gtest/gtest.h>

#include <vector>

#include "config/config_block.h"
#include "config/shipped_config.h"
#include "convert/outputs.h"
#include "setup/screen_recorder.h"
#include "support/key_script.h"
#include "ui/screen_placement.h"
#include "ui/toolkit.h"

namespace setup_testing {

// The setup tests speak in key words and typed text.
using namespace key_script;

class SetupScreenTest : public testing::Test {
  protected:
    void SetUp() override { StartScreen(25); }

    void StartScreen(int rows) {
        recorder_ = &UseScreenRecorder(rows);
        toolkit_ = ui::StartToolkit(testing_support::TestConsole(), settings_.Tail.KeyReader);
        ui::RecordFullScreenWindow(toolkit_);
        testing_support::TestConsole().TextColor(15);
        testing_support::TestConsole().SetWindow(ui::WorkingWindow(toolkit_));
        testing_support::TestConsole().ClrScr();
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
    convert::BoardSettings settings_ = config::ShippedConfigBlock();
    ui::Toolkit toolkit_;
};

}  // namespace setup_testing
