#pragma once
// SPDX-License-Identifier: MIT
// The conversion pass: IMAIL.AR read once from start to end, every area logged and put into
// each switched-on output of the run.

#include <cstddef>
#include <string>

#include "convert/conversion.h"

namespace convert {

// The place of a failure to read IMAIL.AR or to reach it at all (also the main flow's look
// at it before the old outputs are loaded).
inline constexpr const char* ConvertAreasPlace = "ConvertAreas";

// Exit code of a run that --strict stopped on a warning: bad data, nothing written.
constexpr int StrictExitCode = 65;

// "12 areas skipped: inactive or deleted", as the log's end and the report count them.
std::string SkippedWords(size_t skipped);

// The pass: the layout of IMAIL.AR decided (convert/imail_layout.h), then every area read.
// With run.Warnings it also collects what it notices; under run.Strict a warning
// ends the run (StrictExitCode) before any output is put in place.
void ConvertAreas(Conversion& run);

}  // namespace convert
