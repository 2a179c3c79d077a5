#pragma once
// FOLDER.SYS records as the tests plant them in an old file, built over a background of 122
// bytes that each test makes its own way (its byte pattern), so that every byte a run must
// keep differs from its neighbours.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

constexpr size_t FolderRecordSize = 122;

// A board folder as an earlier run or the operator left it: an empty path (byte 0 zero, the
// rest of the path the background's), the title zero-padded to 41 bytes, the board number
// in the last word.
std::vector<uint8_t> BoardFolderRecord(unsigned board, const std::string& title,
                                       std::vector<uint8_t> background);
// One of the operator's own folders: the path zero-padded to 65 bytes, the rest the
// background's.
std::vector<uint8_t> OtherFolderRecord(const std::string& path, std::vector<uint8_t> background);

}  // namespace testing_support
