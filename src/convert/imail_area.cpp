// SPDX-License-Identifier: MIT
#include "convert/imail_area.h"

namespace convert {
namespace {

// The fields of the later layouts that revision 5 moves on by the longer list of seen-by
// AKAs (offsets of revision 4).
constexpr size_t LaterTagSize = 51;
constexpr size_t LaterDescriptionOffset = 51;
constexpr size_t LaterOriginOffset = 112;
// Tag, description, origin and group lie ahead of the seen-by list, so their offsets hold in both
// revisions. Each offset from BaseTypeOffset on needs Revision5Shift added for revision 5: the
// base type is at 194, or at 194 + 34 = 228.
constexpr size_t LaterGroupOffset = 176;
constexpr size_t BaseTypeOffset = 194;
constexpr size_t HudsonBoardOffset = 195;
constexpr size_t BasePathOffset = 196;
constexpr size_t FlagsOffset = 276;
constexpr size_t LaterKeepDaysOffset = 280;
constexpr size_t LaterKeepMessagesOffset = 281;
constexpr size_t LaterLinksOffset = 394;
constexpr size_t LaterLinkSize = 9;
constexpr size_t Revision5Shift = 34;  // 50 seen-by AKAs instead of 16
constexpr uint8_t ActiveBit = 0x01, DeletedBit = 0x20;
constexpr uint8_t DeniedBit = 0x08;  // of a link's flag byte, revision 5

std::string_view Bytes(const uint8_t* p, size_t size) {
    return {reinterpret_cast<const char*>(p), size};
}

// InfoOf indexes this table with the enum's value, so the rows must keep the order of ImailLayout.
// Messages to keep is the last field a board needs, hence the + 2 for its word: 283 bytes in
// revision 4, 317 in revision 5.
constexpr LayoutInfo Table[3] = {
    {ImailLayout::Record674, ImailArea::RecordSize, "674", "674-byte records", ImailArea::BoardFieldsSize},
    {ImailLayout::Revision4, 2194, "1.60", "IMAIL 1.60 (structure revision 4, 2,194-byte records)",
     LaterKeepMessagesOffset + 2},
    {ImailLayout::Revision5, 2228, "1.70", "IMAIL 1.70 to 1.80 (structure revision 5, 2,228-byte records)",
     LaterKeepMessagesOffset + Revision5Shift + 2},
};

static_assert(Table[2].recordSize == LongestRecord);
static_assert(LaterLinksOffset + Revision5Shift == LongestBoardFields &&
              ImailArea::LinksOffset < LongestBoardFields);

}  // namespace

// The texts and links point into the record, which must outlive the area. A board byte of 0 is
// listed as passthrough, yet Board() still returns 0 and not NoBoard, so folder slot 0 is filled.
Area::Area(const ImailArea& record)
    : layout_(ImailLayout::Record674),
      tag_(record.Tag()),
      description_(record.Description()),
      origin_(record.OriginLine()),
      titleInstead_(record.Field(0, 41)),
      board_(record.Board()),
      boardByte_(record.Board()),
      group_(record.Group()),
      keepDays_(record.KeepDays()),
      raType_(2),
      keepMessages_(record.KeepMessages()),
      listed_(record.Board() == 0 ? Listed::Passthrough : Listed::ByBoard),
      links_(record.bytes + ImailArea::LinksOffset),
      linkSize_(ImailArea::LinkSize),
      linkSlots_(ImailArea::LinkCount) {}

// Loads nothing past the messages-to-keep word. The address of the links is only stored, so
// Links() needs the whole record where the other getters manage with its first boardFieldsSize
// bytes.
Area Area::Read(ImailLayout layout, const uint8_t* bytes) {
    if (layout == ImailLayout::Record674) return Area(*reinterpret_cast<const ImailArea*>(bytes));
    const size_t shift = layout == ImailLayout::Revision5 ? Revision5Shift : 0;
    Area a;
    a.layout_ = layout;
    a.tag_ = Bytes(bytes, LaterTagSize);
    a.description_ = Bytes(bytes + LaterDescriptionOffset, ImailArea::DescriptionSize);
    a.origin_ = Bytes(bytes + LaterOriginOffset, ImailArea::OriginSize);
    a.titleInstead_ = a.tag_.substr(0, 41);
    a.group_ = bytes[LaterGroupOffset];
    // One byte carries two values: 83h is base 3 (Hudson) and kind 80h (echomail).
    const uint8_t type = bytes[BaseTypeOffset + shift];
    a.baseType_ = type;
    const auto base = static_cast<MessageBase>(type & 0x0F);
    const auto kind = static_cast<AreaKind>(type & 0xF0);
    a.boardByte_ = bytes[HudsonBoardOffset + shift];
    const uint8_t* flags = bytes + FlagsOffset + shift;
    // An area must be active and not deleted to be used: 01h passes, 00h and 21h are skipped. The
    // other fields are filled in either way.
    a.skipped_ = (flags[0] & ActiveBit) == 0 || (flags[0] & DeletedBit) != 0;
    a.keepDays_ = bytes[LaterKeepDaysOffset + shift];
    a.keepMessages_ = base::LoadLe16(bytes + LaterKeepMessagesOffset + shift);
    a.raType_ = kind == AreaKind::Netmail ? 1 : kind == AreaKind::Echomail ? 2 : 0;
    a.links_ = bytes + LaterLinksOffset + shift;
    a.linkSize_ = LaterLinkSize;
    a.linkSlots_ = MostLinks;
    a.deniedBit_ = layout == ImailLayout::Revision5 ? DeniedBit : 0;
    const std::string_view path = TextUpToZero(Bytes(bytes + BasePathOffset + shift, LongestBasePath));
    const bool echo = kind == AreaKind::Echomail;
    switch (base) {
        case MessageBase::Hudson:
            // A board of 0 or 201 leaves board_ at NoBoard and the area unlisted. A local or
            // netmail area with a good board keeps its number but is not listed either.
            a.badBoard_ = a.boardByte_ == 0 || a.boardByte_ > HighestBoard;
            if (!a.badBoard_) a.board_ = a.boardByte_;
            if (echo && !a.badBoard_) a.listed_ = Listed::ByBoard;
            break;
        case MessageBase::Msg:
        case MessageBase::Squish:
        case MessageBase::Jam:
            a.basePath_ = path;
            a.pathMark_ = base == MessageBase::Squish ? '$' : base == MessageBase::Jam ? '!' : '\0';
            if (echo) a.listed_ = Listed::ByPath;
            break;
        case MessageBase::Passthrough:
            if (echo) a.listed_ = Listed::Passthrough;
            break;
        // An unknown base, such as 5, keeps the defaults: no board, no listing, and BadBoard()
        // stays false.
        default:
            break;
    }
    return a;
}

// The slot limit is tested before the entry is read, so a full list without a zero zone ends at
// linkSlots_.
LinkList Area::Links() const {
    LinkList list{links_, 0, linkSize_, deniedBit_};
    while (list.count < linkSlots_ && list[list.count].Zone != 0)
        ++list.count;
    return list;
}

size_t ImailArea::LinksInUse() const {
    size_t n = 0;
    while (n < LinkCount && Link(n).Zone != 0)
        ++n;
    return n;
}

// A field without a zero counts as full length, and the limit applies after that: "ABC" with limit
// 2 gives "AB".
std::string_view TextUpToZero(std::string_view field, size_t limit) {
    const size_t zero = field.find('\0');
    const size_t end = zero == std::string_view::npos ? field.size() : zero;
    return field.substr(0, end < limit ? end : limit);
}

const LayoutInfo& InfoOf(ImailLayout layout) {
    return Table[static_cast<size_t>(layout)];
}

const LayoutInfo (&Layouts())[3] {
    return Table;
}

}  // namespace convert
