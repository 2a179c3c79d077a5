#pragma once
// SPDX-License-Identifier: MIT
// The conversion's progress lines on the console: each goes into the current window (the
// working window between header and footer) with its line end, and into the log file when
// the run keeps one.

#include <string_view>

#include "app/run_log.h"
#include "convert/log_sink.h"

namespace app {

class ConsoleLog final : public convert::LogSink {
  public:
    explicit ConsoleLog(RunLog* file = nullptr) : file_(file) {}
    void Line(std::string_view text) override;

  private:
    RunLog* file_;
};

}  // namespace app
