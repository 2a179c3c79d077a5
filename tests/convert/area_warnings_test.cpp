// SPDX-License-Identifier: MIT
// The warnings of the pass over areas made field by field: what one byte of a tag makes of it.
#include "convert/area_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_block.h"
#include "config/shipped_config.h"
#include "convert/output_run.h"

namespace {

// The kinds of the warnings of a pass over areas with these tags, AREAS.BBS on.
std::vector<convert::WarningKind> KindsOf(const std::vector<std::string>& tags) {
    config::ConfigBlock settings = config::ShippedConfigBlock();
    settings.MakeMessagesRa = settings.MakeConfigBbs = settings.MakeFolderSys = 0;
    settings.MakeAreasBbs = 1;
    convert::AreaWarnings warnings;
    std::vector<convert::ImailArea> records;
    for (size_t i = 0; i < tags.size(); ++i)
        records.push_back(output_test::MakeArea({static_cast<int>(i + 1), tags[i]}));
    for (const convert::ImailArea& record : records)
        warnings.Area(record);
    warnings.EndPass();
    std::vector<convert::WarningKind> kinds;
    for (const convert::Warning& warning : warnings.List(settings))
        kinds.push_back(warning.kind);
    return kinds;
}

// A blank, ";", "!", DEL or a control character anywhere in a tag cuts its AREAS.BBS line: in
// its first eight bytes or after them; other bytes, those of 80h and above too, do not.
TEST(AreaWarnings, EachByteThatCutsAnAreasLineIsFoundWhereverItStandsInTheTag) {
    const std::string tag = "ECHO.TWENTY.LETTERSX";  // 20 bytes
    const struct Case {
        char byte;
        bool cuts;
    } cases[] = {
        {' ', true},  {';', true},     {'!', true},     {'\x7F', true},  {'\x01', true}, {'\x1F', true},
        {'"', false}, {'\x80', false}, {'\xA0', false}, {'\xFF', false}, {'~', false},   {':', false},
    };
    for (const Case& c : cases) {
        for (const size_t at : {size_t{2}, size_t{7}, size_t{8}, size_t{13}, size_t{19}}) {
            SCOPED_TRACE("byte " + std::to_string(static_cast<uint8_t>(c.byte)) + " at " +
                         std::to_string(at));
            std::string cut = tag;
            cut[at] = c.byte;
            const std::vector<convert::WarningKind> expected =
                c.cuts ? std::vector<convert::WarningKind>{convert::WarningKind::TagChars}
                       : std::vector<convert::WarningKind>{};
            EXPECT_EQ(KindsOf({cut}), expected);
        }
    }
}

}  // namespace
