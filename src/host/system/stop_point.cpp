// SPDX-License-Identifier: MIT
#include "host/system/stop_point.h"

#ifdef KEELSWAP_STOP_POINTS

#include <signal.h>

#include <cstdlib>
#include <string>

namespace host {

void StopPoint(std::string_view step) {
    // Counts the passes of the wanted step alone, as other steps return before the increment.
    static int passes = 0;
    const char* asked = std::getenv("KEELSWAP_STOP_AT");
    if (asked == nullptr) return;
    const std::string_view wanted(asked);
    const size_t colon = wanted.find(':');
    if (wanted.substr(0, colon) != step) return;
    // "rename:2" gives 2, and "rename" without a colon gives 1. The count equals nth once, so a
    // continued run is not stopped there again.
    const int nth = colon == std::string_view::npos ? 1 : std::atoi(asked + colon + 1);
    if (++passes == nth) ::raise(SIGSTOP);
}

}  // namespace host

#endif
