#pragma once
// The conversion pass: IMAIL.AR read once from start to end, every area logged and put into
// each switched-on output of the run.

#include "convert/conversion.h"

namespace convert {

// The place of a failure to read IMAIL.AR or to reach it at all (also the main flow's look
// at it before the old outputs are loaded).
inline constexpr const char* ConvertAreasPlace = "ConvertAreas";

void ConvertAreas(Conversion& run);

}  // namespace convert
