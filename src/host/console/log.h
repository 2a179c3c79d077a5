#pragma once
// Progress lines of the run, written through the console into the current window.

#include <string_view>

#include "host/console/text_console.h"

namespace host {

inline void LogLine(std::string_view text) {
    Console().WriteLn(text);
}
inline void LogText(std::string_view text) {
    Console().Write(text);
}

}  // namespace host
