#pragma once
// SPDX-License-Identifier: MIT
// IMAIL.AR and IMAIL.CF of every layout, made for the tests from the published layouts (the
// 674-byte record of the early IMAILs, IMAIL 1.60's revision 4 and 1.70 to 1.80's revision 5),
// field by field at offsets of their own, so that a reader that takes a field from the wrong
// place shows. Beside the 674-byte records that output_test::MakeArea builds.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/imail_area.h"

namespace testing_support {

// The message base types: base in the low four bits, kind in the high four.
constexpr uint8_t MsgBase = 0x01, SquishBase = 0x02, HudsonBase = 0x03, JamBase = 0x04, Passthrough = 0x0F;
constexpr uint8_t Echomail = 0x80, Local = 0x90, Netmail = 0xA0;

struct FixtureLink {
    uint16_t zone, net, node, point;
    uint8_t flags = 0;  // later layouts: bit 3 access denied (revision 5)
};

// One area; the later layouts' fields are left out of a 674-byte record.
struct FixtureArea {
    std::string tag, description, origin;
    uint8_t board = 1;  // the 674-byte record's board, or a Hudson area's
    char group = 'A';
    uint8_t baseType = HudsonBase | Echomail;
    std::string path;  // the base path of *.MSG, Squish and JAM
    bool active = true, deleted = false;
    uint8_t keepDays = 0;
    uint16_t keepMessages = 0;
    std::vector<FixtureLink> links;
};

// The record of one area in a layout (texts cut to their fields, zero bytes after them).
std::vector<uint8_t> ImailRecord(convert::ImailLayout layout, const FixtureArea& area);
// A whole IMAIL.AR: the records one after the other.
std::vector<uint8_t> ImailAr(convert::ImailLayout layout, const std::vector<FixtureArea>& areas);
// An IMAIL.CF that gives this version and structure revision in its first four bytes, size
// bytes long in all (fewer than 4: only that many of them).
std::vector<uint8_t> ImailCf(uint8_t major, uint8_t minor, uint8_t revision, uint8_t revisionMinor = 0,
                             size_t size = 5000);
// The IMAIL.CF of the release that writes the layout: 1.60 revision 4.0, 1.75 revision 5.0,
// 1.50 revision 3.0 for the 674-byte one.
std::vector<uint8_t> ImailCfFor(convert::ImailLayout layout);

}  // namespace testing_support
