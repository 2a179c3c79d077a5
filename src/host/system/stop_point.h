#pragma once
// SPDX-License-Identifier: MIT
// The stop points of the end-to-end tests. In a build with the CMake option
// KEELSWAP_STOP_POINTS (the test presets' builds; never the release build or the package),
// the environment variable KEELSWAP_STOP_AT names a step, STEP or STEP:N for its Nth pass,
// and the run stops itself there (SIGSTOP), so that a test can act on a run that stands
// still (send it a signal, kill it, look at its files) and then continue it (SIGCONT). The
// steps:
//   read       the pass has read the first record of IMAIL.AR
//   lock-wait  the run begins to wait for a lock that another holds
//   commit     every new output is complete, before the first link or rename of the set
//   rename     after each rename of the set, before the next one (after the last: before its
//              links and journal go)
// In any other build StopPoint is nothing, and the program holds no trace of the variable.

#include <string_view>

namespace host {

#ifdef KEELSWAP_STOP_POINTS
void StopPoint(std::string_view step);
#else
inline void StopPoint(std::string_view) {}
#endif

}  // namespace host
