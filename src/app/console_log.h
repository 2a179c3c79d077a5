#pragma once
// The conversion's progress lines on the console: each goes into the current window (the
// working window between header and footer) with its line end.

#include <string_view>

#include "convert/log_sink.h"

namespace app {

class ConsoleLog final : public convert::LogSink {
  public:
    void Line(std::string_view text) override;
};

}  // namespace app
