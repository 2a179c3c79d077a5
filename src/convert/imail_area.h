#pragma once
// One record of IMAIL.AR, 674 bytes, read whole; the fields are reached through named
// offsets and explicit little-endian loads.
//
// Offset Size Field
//      0   21 Tag, a zero-ended text padded with zeros
//     21   61 Description, same form
//     82    1 Board number (0: no board)
//     83    1 Group letter "A" to "Z"
//     84   64 Origin line, same form
//    148   38 (not used here)
//    186    1 Days to keep messages
//    187    2 Messages to keep
//    189    5 (not used here)
//    194  480 Links: 60 node addresses of 8 bytes (zone, net, node, point); zone 0 ends the list

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/little_endian.h"

namespace convert {

struct NodeAddress {
    uint16_t Zone, Net, Node, Point;
};

struct ImailArea {
    static constexpr size_t RecordSize = 674;
    static constexpr size_t TagOffset = 0, TagSize = 21;
    static constexpr size_t DescriptionOffset = 21, DescriptionSize = 61;
    static constexpr size_t BoardOffset = 82;
    static constexpr size_t GroupOffset = 83;
    static constexpr size_t OriginOffset = 84, OriginSize = 64;
    static constexpr size_t KeepDaysOffset = 186;
    static constexpr size_t KeepMessagesOffset = 187;
    static constexpr size_t LinksOffset = 194, LinkCount = 60, LinkSize = 8;
    // Every field that the board records and folders are made of (tag to messages to keep)
    // lies in the first BoardFieldsSize bytes: the pass keeps only those of a board's area.
    static constexpr size_t BoardFieldsSize = KeepMessagesOffset + 2;

    uint8_t bytes[RecordSize];

    std::string_view Field(size_t offset, size_t size) const {
        return {reinterpret_cast<const char*>(bytes) + offset, size};
    }
    std::string_view Tag() const { return Field(TagOffset, TagSize); }
    std::string_view Description() const { return Field(DescriptionOffset, DescriptionSize); }
    uint8_t Board() const { return bytes[BoardOffset]; }
    uint8_t Group() const { return bytes[GroupOffset]; }
    std::string_view OriginLine() const { return Field(OriginOffset, OriginSize); }
    uint8_t KeepDays() const { return bytes[KeepDaysOffset]; }
    uint16_t KeepMessages() const { return base::LoadLe16(bytes + KeepMessagesOffset); }
    NodeAddress Link(size_t i) const {
        const uint8_t* p = bytes + LinksOffset + LinkSize * i;
        return {base::LoadLe16(p), base::LoadLe16(p + 2), base::LoadLe16(p + 4), base::LoadLe16(p + 6)};
    }
    // The number of links before the first entry whose zone is 0 (at most 60).
    size_t LinksInUse() const;
};
static_assert(sizeof(ImailArea) == ImailArea::RecordSize);

// A zero-ended text field: the bytes before the first zero, at most limit of them.
std::string_view TextUpToZero(std::string_view field, size_t limit = SIZE_MAX);

// The board numbers the tables hold: 1 to 200 (folder slots also 0).
constexpr int HighestBoard = 200;

}  // namespace convert
