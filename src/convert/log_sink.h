#pragma once
// SPDX-License-Identifier: MIT
// Where the conversion's progress lines go. The conversion knows nothing of screens: the main
// flow hands it a sink, which puts each line into the console's window.

#include <string_view>

namespace convert {

class LogSink {
  public:
    // One progress line (code page 437), to be ended with a line end.
    virtual void Line(std::string_view text) = 0;
    // Writes out what the sink keeps back (the log file's lines), before a wait.
    virtual void Flush() {}

  protected:
    ~LogSink() = default;
};

}  // namespace convert
