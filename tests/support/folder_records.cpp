/*
 * Builds both kinds of record by laying their own fields over the background bytes the caller
 * hands in.
 */
#include "support/folder_records.h"

#include <cstring>

namespace testing_support {

std::vector<uint8_t> BoardFolderRecord(unsigned board, const std::string& title,
                                       std::vector<uint8_t> background) {
    std::vector<uint8_t> f = std::move(background);
    f.resize(FolderRecordSize);
    // A shorter background is filled up with zeros, a longer one cut.
    f[0] = 0;
    std::memset(f.data() + 65, 0, 41);
    // The title may have at most 41 bytes.
    std::memcpy(f.data() + 65, title.data(), title.size());
    // Low byte first: board 300 is stored as 44, 1.
    f[120] = static_cast<uint8_t>(board);
    f[121] = static_cast<uint8_t>(board >> 8);
    return f;
}

std::vector<uint8_t> OtherFolderRecord(const std::string& path, std::vector<uint8_t> background) {
    std::vector<uint8_t> f = std::move(background);
    f.resize(FolderRecordSize);
    std::memset(f.data(), 0, 65);
    std::memcpy(f.data(), path.data(), path.size());
    return f;
}

}  // namespace testing_support
