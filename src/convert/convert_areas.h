#pragma once
// The conversion pass: IMAIL.AR read once from start to end, every area logged and put into
// each switched-on output of the run.

#include "convert/conversion.h"

namespace convert {

void ConvertAreas(Conversion& run);

}  // namespace convert
