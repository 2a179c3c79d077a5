// SPDX-License-Identifier: MIT
#include "support/imail_fixtures.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

// Builds area records and configuration files as raw bytes for tests. The layout picks an Offsets
// table, ImailRecord writes an area's fields at those positions into a zeroed record, and ImailAr
// joins such records end to end. Put cuts a text at its field size and adds no terminator, so a
// text that fills its field has no zero after it; neither Put nor Put16 checks the record's end.
void Put(std::vector<uint8_t>& record, size_t offset, size_t size, const std::string& text) {
    std::memcpy(record.data() + offset, text.data(), std::min(text.size(), size));
}

void Put16(std::vector<uint8_t>& record, size_t offset, uint16_t value) {
    record[offset] = static_cast<uint8_t>(value);
    record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Where the fields lie in one layout.
struct Offsets {
    // The links must end within size: in the first table 194 + 60 * 8 = 674, exactly the record's
    // end.
    size_t size, tagSize, description, origin, group, baseType, board, path, flags, keepDays, keepMessages,
        links, linkSize, linkCount;
};
// The zeros for baseType, path and flags mark fields ImailRecord does not write in this layout;
// offset 0 itself belongs to the tag.
constexpr Offsets Of674 = {674, 21, 21, 84, 83, 0, 82, 0, 0, 186, 187, 194, 8, 60};
constexpr Offsets OfRevision4 = {2194, 51, 51, 112, 176, 194, 195, 196, 276, 280, 281, 394, 9, 200};
// From baseType on, each offset is 34 higher than in the table above, and so is the size.
constexpr Offsets OfRevision5 = {2228, 51, 51, 112, 176, 228, 229, 230, 310, 314, 315, 428, 9, 200};

const Offsets& OffsetsOf(convert::ImailLayout layout) {
    switch (layout) {
        case convert::ImailLayout::Revision4:
            return OfRevision4;
        case convert::ImailLayout::Revision5:
            return OfRevision5;
        default:
            return Of674;
    }
}

}  // namespace

std::vector<uint8_t> ImailRecord(convert::ImailLayout layout, const FixtureArea& area) {
    const Offsets& at = OffsetsOf(layout);
    std::vector<uint8_t> record(at.size, 0);
    Put(record, 0, at.tagSize, area.tag);
    Put(record, at.description, 61, area.description);
    Put(record, at.origin, 64, area.origin);
    record[at.group] = static_cast<uint8_t>(area.group);
    record[at.board] = area.board;
    record[at.keepDays] = area.keepDays;
    Put16(record, at.keepMessages, area.keepMessages);
    // Without this test the 674-byte layout would have its tag overwritten, as these three offsets
    // are 0 there.
    if (layout != convert::ImailLayout::Record674) {
        record[at.baseType] = area.baseType;
        Put(record, at.path, 80, area.path);
        record[at.flags] = static_cast<uint8_t>((area.active ? 0x01 : 0) | (area.deleted ? 0x20 : 0));
    }
    // One link more would be written past the end of the record.
    if (area.links.size() > at.linkCount) throw std::invalid_argument("more links than the record holds");
    for (size_t i = 0; i < area.links.size(); ++i) {
        const size_t p = at.links + at.linkSize * i;
        const FixtureLink& l = area.links[i];
        Put16(record, p, l.zone);
        Put16(record, p + 2, l.net);
        Put16(record, p + 4, l.node);
        Put16(record, p + 6, l.point);
        // An 8-byte link has no flags byte; p + 8 would be the next link's zone, or past the
        // record after the last one.
        if (at.linkSize == 9) record[p + 8] = l.flags;
    }
    return record;
}

std::vector<uint8_t> ImailAr(convert::ImailLayout layout, const std::vector<FixtureArea>& areas) {
    std::vector<uint8_t> file;
    for (const FixtureArea& area : areas) {
        const std::vector<uint8_t> record = ImailRecord(layout, area);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

std::vector<uint8_t> ImailCf(uint8_t major, uint8_t minor, uint8_t revision, uint8_t revisionMinor,
                             size_t size) {
    // The buffer first gets at least 4 + 37 = 41 bytes, so the header and name fit even when a
    // shorter file is asked for; the resize below then cuts it.
    std::vector<uint8_t> file(std::max<size_t>(size, 41), 0);
    file[0] = major;
    file[1] = minor;
    file[2] = revision;
    file[3] = revisionMinor;
    Put(file, 4, 37, "Sysop of the test board");
    file.resize(size);
    return file;
}

std::vector<uint8_t> ImailCfFor(convert::ImailLayout layout) {
    switch (layout) {
        case convert::ImailLayout::Revision4:
            return ImailCf(1, 60, 4);
        case convert::ImailLayout::Revision5:
            return ImailCf(1, 75, 5);
        default:
            return ImailCf(1, 50, 3);
    }
}

}  // namespace testing_support
