#pragma once
// SPDX-License-Identifier: MIT
// The records of IMAIL.AR in the three layouts that IMAIL writes (docs/outputs.md), and the
// one area that the pass and the outputs see, whatever the layout. The 674-byte record of
// the earliest IMAIL, read whole; the fields are reached through named offsets and explicit
// little-endian loads:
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

// The layouts of IMAIL.AR: the 674-byte record above, IMAIL 1.60's (structure revision 4,
// 2,194 bytes) and IMAIL 1.70 to 1.80's (revision 5, 2,228 bytes). The later two share their
// fields up to the seen-by AKAs, whose list is longer in revision 5; everything after it
// lies 34 bytes further on:
//
// Offset (rev. 4 / 5) Size Field
//      0                51 Tag, zero-ended
//     51                61 Description
//    112                64 Origin line
//    176                 1 Group letter
//    194 / 228           1 Message base type: low four bits the base, high four the kind
//    195 / 229           1 Board number of a Hudson area
//    196 / 230          80 Base path (*.MSG directory, Squish or JAM base)
//    276 / 310           3 Flags: bit 0 of the first byte active, bit 5 deleted
//    280 / 314           1 Days to keep messages
//    281 / 315           2 Messages to keep
//    394 / 428        1800 Links: 200 entries of zone, net, node, point and a flag byte
//                          (bit 3: access denied, revision 5 only); zone 0 ends the list
enum class ImailLayout : uint8_t { Record674, Revision4, Revision5 };

// The message base of an area of the later layouts (the base type's low four bits).
enum class MessageBase : uint8_t { Msg = 0x01, Squish = 0x02, Hudson = 0x03, Jam = 0x04, Passthrough = 0x0F };
// Its kind (the high four bits).
enum class AreaKind : uint8_t { Echomail = 0x80, Local = 0x90, Netmail = 0xA0 };

// The longest tag of any layout, and the most links.
constexpr size_t LongestTag = 51;
constexpr size_t MostLinks = 200;
constexpr size_t LongestBasePath = 80;
constexpr size_t LongestRecord = 2228;
// The bytes before the links of the longest layout: every field a board is made of lies in
// them, in each layout.
constexpr size_t LongestBoardFields = 428;

// The board number of an area that names no board (a base other than Hudson, or a Hudson
// area whose board is 0 or above 200).
constexpr int NoBoard = -1;

// The links of an area, a small value to be copied out of it: the entries up to the first
// whose zone is 0 (at most 60 or 200), those marked "access denied" among them.
struct LinkList {
    const uint8_t* first;
    size_t count;
    uint8_t entrySize;
    uint8_t deniedBit;  // of an entry's flag byte; 0 where the layout has none

    NodeAddress operator[](size_t i) const {
        const uint8_t* p = first + entrySize * i;
        return {base::LoadLe16(p), base::LoadLe16(p + 2), base::LoadLe16(p + 4), base::LoadLe16(p + 6)};
    }
    bool Denied(size_t i) const { return deniedBit != 0 && (first[entrySize * i + 8] & deniedBit) != 0; }
};

// One area as the pass sees it: views into one record's bytes, which must stay while the
// area is used, and the values that the layout's reader took from them. The outputs take the
// texts from the fields as they do for the 674-byte record: up to their zero, except the
// folder's title, which takes the description's bytes as they stand.
class Area {
  public:
    // The 674-byte record (a record of that layout read in place, or one made by a test); not
    // explicit: such a record is an area wherever one is taken.
    Area(const ImailArea& record);
    // The record of this layout at bytes.
    static Area Read(ImailLayout layout, const uint8_t* bytes);

    ImailLayout Layout() const { return layout_; }
    // The whole fields: the tag's 21 or 51 bytes, the description's 61, the origin line's 64.
    std::string_view Tag() const { return tag_; }
    std::string_view Description() const { return description_; }
    std::string_view OriginLine() const { return origin_; }
    // The 41 bytes a board folder's title takes when the description is empty: the 674-byte
    // record's bytes 0 to 40 (its tag and the description's first 20), or the first 41 bytes of a
    // later layout's tag.
    std::string_view TitleInstead() const { return titleInstead_; }
    // The board and folder slot it fills: the 674-byte record's board byte as it stands (0 to
    // 255); a Hudson area's board of the later layouts (1 to 200), or NoBoard.
    int Board() const { return board_; }
    // A Hudson area of the later layouts whose board is 0 or above 200: an error of the area,
    // which fills no board and gets no line in an output that lists every area.
    bool BadBoard() const { return badBoard_; }
    // The board byte as the record holds it, whatever the base.
    uint8_t BoardByte() const { return boardByte_; }
    // The later layouts' message base type byte (0 in the 674-byte record, which has none).
    uint8_t BaseType() const { return baseType_; }
    uint8_t Group() const { return group_; }
    uint8_t KeepDays() const { return keepDays_; }
    uint16_t KeepMessages() const { return keepMessages_; }
    // MESSAGES.RA's board type: 0 local, 1 netmail, 2 echomail (the 674-byte record's areas
    // are echomail).
    uint8_t RaType() const { return raType_; }
    // Left out of every output: not active, or deleted (later layouts only).
    bool Skipped() const { return skipped_; }

    // How AREAS.BBS lists it: by its board number (or "P" for board 0 of the 674-byte
    // layout), as a passthrough area ("P"), by its base path, or not at all (an area that is
    // no echo, or a Hudson area without a good board).
    enum class Listed : uint8_t { No, ByBoard, Passthrough, ByPath };
    Listed InAreasBbs() const { return listed_; }
    // With ByPath: the mark before the path ('$' Squish, '!' JAM, none for *.MSG) and the path.
    char PathMark() const { return pathMark_; }
    std::string_view BasePath() const { return basePath_; }

    LinkList Links() const;
    // Every link slot of the record, those after the links in use too (their zone is 0), for
    // a reader that stops at the first such slot itself.
    LinkList LinkSlots() const { return {links_, linkSlots_, linkSize_, deniedBit_}; }

  private:
    Area() = default;
    ImailLayout layout_ = ImailLayout::Record674;
    std::string_view tag_, description_, origin_, titleInstead_, basePath_;
    int board_ = NoBoard;
    bool badBoard_ = false, skipped_ = false;
    uint8_t boardByte_ = 0, baseType_ = 0, group_ = 0, keepDays_ = 0, raType_ = 0, deniedBit_ = 0;
    uint16_t keepMessages_ = 0;
    Listed listed_ = Listed::No;
    char pathMark_ = 0;
    const uint8_t* links_ = nullptr;
    uint8_t linkSize_ = 0;
    uint16_t linkSlots_ = 0;
};

// What each layout is: its record, its names and how much of a record the boards are made of.
struct LayoutInfo {
    ImailLayout layout;
    size_t recordSize;
    const char* name;      // "1.60", as --imail-format and the messages name it
    const char* longName;  // "IMAIL 1.60 (structure revision 4, 2,194-byte records)"
    // Every field that the board records and folders are made of lies in the first
    // boardFieldsSize bytes: the pass keeps only those of a board's last area.
    size_t boardFieldsSize;
};
const LayoutInfo& InfoOf(ImailLayout layout);
// The three layouts, the 674-byte one first.
const LayoutInfo (&Layouts())[3];

}  // namespace convert
