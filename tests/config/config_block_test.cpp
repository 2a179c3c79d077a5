// SPDX-License-Identifier: MIT
#include "config/config_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/shipped_config.h"
#include "support/test_support.h"

namespace {

using config::ConfigBlock;

TEST(ConfigBlock, ShippedBytesAtTheirOffsets) {
    const ConfigBlock block = config::ShippedConfigBlock();
    const uint8_t* b = config::BlockBytes(block);
    // Texts with zero bytes inside carry an explicit length, because a std::string made from a
    // plain literal stops at the first zero. The length byte 0Ah stands in a literal of its own
    // because the C of CONFIG.BBS would otherwise be read as another hex digit of the escape.
    const struct {
        size_t offset;
        std::string bytes;
    } fields[] = {
        {0, std::string("\0\0\5CFCF!", 8)},
        {8, std::string("\0\0\1\0\0\0", 6)},  // Configured, CONFIG.BBS off, MESSAGES.RA on, ...
        {14, "\x08IMAIL.AR"},
        {142,
         "\x0A"
         "CONFIG.BBS"},
        {270, "\x0BMESSAGES.RA"},
        {398,
         "\x09"
         "AREAS.BBS"},
        {526,
         "\x0A"
         "FOLDER.SYS"},
        {1144, std::string("\0\1QWERTYUIOP    ASDFGHJKL     ZXCVBNM\0", 38)},
        {1240, std::string("\2", 1)},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + f.offset), f.bytes.size()), f.bytes)
            << f.offset;
    }
    // Everything after a path's text is zero; so are all access tables.
    EXPECT_TRUE(std::all_of(b + 14 + 9, b + 142, [](uint8_t v) { return v == 0; }));
    // The end is exclusive: the last byte checked is 1139, where the access tables end.
    EXPECT_TRUE(std::all_of(b + 654, b + 1140, [](uint8_t v) { return v == 0; }));
}

TEST(ConfigBlock, GroupLettersSelectTheirTableEntries) {
    ConfigBlock block{};
    uint8_t* b = config::BlockBytes(block);
    // Every value differs, so an entry written to the wrong table or in the wrong order shows up.
    config::GroupAccess z{{0x1234, {1, 2, 3, 4}}, {0x5678, {5, 6, 7, 8}}, {0x9ABC, {9, 10, 11, 12}}};
    config::SetGroupAccess(block, 26, z);
    EXPECT_EQ(b[1139], 12);  // group Z's sysop flag D is the last settings byte
    // Groups count from 1, so Z is entry 25. Its read level is a two-byte word at 672 + 50 = 722,
    // low byte first: 34h, then 12h.
    EXPECT_EQ(b[672 + 2 * 25], 0x34);
    EXPECT_EQ(b[672 + 2 * 25 + 1], 0x12);
    EXPECT_EQ(b[880 + 4 * 25], 5);
    config::SetGroupAccess(block, 1, z);
    EXPECT_EQ(b[672], 0x34);
    // The 26 read levels take 52 bytes, so the read flags start at 724, four bytes to a group;
    // group A's fourth flag is at 727.
    EXPECT_EQ(b[724 + 3], 4);
    const config::GroupAccess back = config::GroupAccessOf(block, 1);
    EXPECT_EQ(back.Write.Security, 0x5678);
    EXPECT_EQ(back.Sysop.Flags[3], 12);
}

TEST(ConfigBlock, MarkerOccursOnceInTheBuiltProgramFollowedByTheShippedBlock) {
    const auto file = testing_support::ReadBytes(KEELSWAP_EXE);
    const ConfigBlock shipped = config::ShippedConfigBlock();
    const uint8_t* marker = shipped.ConfigMarker.text;
    size_t count = 0, at = 0;
    // Each search resumes one byte after the start of the previous match, so the loop ends and
    // later matches are still counted.
    for (auto it = file.begin(); (it = std::search(it, file.end(), marker, marker + 5)) != file.end(); ++it) {
        ++count;
        at = static_cast<size_t>(it - file.begin());
    }
    ASSERT_EQ(count, 1u);
    // The memcmp below reads SavedSize bytes after the five of the marker, so the file must reach
    // that far.
    ASSERT_GE(file.size(), at + 5 + config::SavedSize);
    EXPECT_EQ(std::memcmp(file.data() + at + 5, config::BlockBytes(shipped) + config::SavedOffset,
                          config::SavedSize),
              0);
}

}  // namespace
