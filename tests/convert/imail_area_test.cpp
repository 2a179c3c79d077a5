// SPDX-License-Identifier: MIT
#include "convert/imail_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/shipped_config.h"
#include "convert/board_fields.h"

namespace {

using convert::ImailArea;

// Lengths come from the strings, so a zero inside a text and the bytes behind it reach the record
// too.
ImailArea Area(const std::string& tag, const std::string& description) {
    ImailArea area{};
    std::memcpy(area.bytes + ImailArea::TagOffset, tag.data(), std::min(tag.size(), ImailArea::TagSize));
    std::memcpy(area.bytes + ImailArea::DescriptionOffset, description.data(),
                std::min(description.size(), ImailArea::DescriptionSize));
    return area;
}

// The cut comes before the trim: at capacity 40 the long description ends in a blank, which is
// then dropped, leaving 39 characters.
TEST(BoardName, TableOfCases) {
    const std::string fifty = "A description of fifty characters, more or less..";
    const struct {
        const char* what;
        std::string tag, description;
        size_t capacity;
        std::string expected;
    } cases[] = {
        {"description cut to 40", "T", fifty, 40, "A description of fifty characters, more"},
        {"description cut to 16", "T", fifty, 16, "A description of"},
        {"trailing blanks after the cut", "T", "Ten chars       and more", 16, "Ten chars"},
        {"leading blank kept", "T", " Leading", 40, " Leading"},
        {"empty description: tag capitalised", "FIDO.SYSOP", "", 40, "Fido.Sysop"},
        {"tag cut to capacity", "VERY.LONG.TAG.NAME.X", "", 16, "Very.Long.Tag.Na"},
        // Bytes left behind a field's terminating zero are not part of the text.
        {"stale bytes after the description's zero", "T", std::string("Short\0ner text here", 20), 40,
         "Short"},
        {"stale bytes after the tag's zero", std::string("FIDO.X\0SOP.CHAT", 15), "", 40, "Fido.X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert::BoardName(Area(c.tag, c.description), c.capacity), c.expected) << c.what;
}

// The empty-name warning's test says of a name what making it would.
TEST(BoardName, EmptyExactlyWhenTheNameIs) {
    const struct {
        std::string tag, description;
        size_t capacity;
    } cases[] = {
        {"T", "     ", 40},
        {"T", "Name", 40},
        {"", "", 40},
        {"  ", "", 40},
        {"T", std::string("  \0x", 4), 40},
        {"", " ", 16},
        {"T", "                 x", 16},
        {"A B", "", 40},
    };
    for (const auto& c : cases) {
        const ImailArea area = Area(c.tag, c.description);
        EXPECT_EQ(convert::BoardNameEmpty(area, c.capacity), convert::BoardName(area, c.capacity).empty())
            << "\"" << c.tag << "\", \"" << c.description << "\"";
    }
}

TEST(ImailArea, LinksEndAtTheFirstZeroZoneOrAfterSixty) {
    ImailArea area{};
    EXPECT_EQ(area.LinksInUse(), 0u);
    for (size_t i = 0; i < ImailArea::LinkCount; ++i) {
        base::StoreLe16(area.bytes + ImailArea::LinksOffset + 8 * i, static_cast<uint16_t>(i + 1));
    }
    EXPECT_EQ(area.LinksInUse(), 60u);
    EXPECT_EQ(area.Link(59).Zone, 60);
    // Links 4 to 59 still hold zones, yet only indexes 0, 1 and 2 count, as they come before the
    // gap.
    base::StoreLe16(area.bytes + ImailArea::LinksOffset + 8 * 3, 0);
    EXPECT_EQ(area.LinksInUse(), 3u);
}

TEST(AreaAccess, GroupLetterPicksTheGroupOtherwiseTheDefault) {
    config::ConfigBlock block = config::ShippedConfigBlock();
    block.DefaultReadSecurity.Set(77);
    block.GroupReadSecurity[0].Set(10);   // A
    block.GroupReadSecurity[25].Set(20);  // Z
    ImailArea area{};
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they show a range that is off by
    // one; 'a' is not folded to 'A'.
    const struct {
        uint8_t group;
        uint16_t read;
    } cases[] = {{'A', 10}, {'Z', 20}, {'a', 77}, {'@', 77}, {'[', 77}, {0, 77}};
    for (const auto& c : cases) {
        area.bytes[ImailArea::GroupOffset] = c.group;
        EXPECT_EQ(convert::AreaAccess(block, area).Read.Security, c.read) << int(c.group);
    }
}

}  // namespace
