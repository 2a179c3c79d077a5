// SPDX-License-Identifier: MIT
// Text from IMAIL.AR in the log file and on standard error: its glyphs kept, its controls and
// a backslash escaped.
#include "app/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleCp437, KeepsTheGlyphsAndEscapesControlsAndABackslash) {
    EXPECT_EQ(app::VisibleCp437("TAG\x1B[2J\x01"), "TAG\\x1B[2J\\x01");
    EXPECT_EQ(app::VisibleCp437("\x9B\xFE"), "\xC2\xA2\xE2\x96\xA0");  // a cent sign, a block
    EXPECT_EQ(app::VisibleCp437("C:\\x0A"), "C:\\\\x0A");
    EXPECT_EQ(app::VisibleCp437(std::string("A\0B", 3)), "A B");
}

}  // namespace
