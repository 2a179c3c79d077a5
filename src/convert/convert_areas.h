#pragma once
// The conversion pass: IMAIL.AR read once from start to end, every area logged and put into
// each switched-on output.

namespace convert {

// The three board tables as a run starts: all zero.
void ClearBoardTables();
void ConvertAreas();

}  // namespace convert
