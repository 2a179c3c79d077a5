// SPDX-License-Identifier: MIT
// The introduction of the first run at the screen heights it meets: where each page starts,
// the five-second banner that no key cuts short and whose keys are dropped, and the banner's
// letters.
#include "app/introduction.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_stop.h"
#include "host/console/text_console.h"
#include "setup/setup_fixture.h"
#include "ui/leave_question.h"

namespace {

using namespace setup_testing;

class Introduction : public SetupScreenTest {};

bool Blank(const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
}

// The screen rows (1-based) where the pages stand; 0 for a line scrolled out of sight.
struct Layout {
    int rows;
    int bannerFirst;    // the banner page's first (empty) line
    int introText;      // " This program was written ..."
    int introPrompt;    // the prompt under the introduction, 0 when the credits share the page
    int creditsThanks;  // " Thanks to the following ..."
    int creditsPrompt;
};

TEST_F(Introduction, PagesStandWhereTheScreenHeightPutsThem) {
    const Layout layouts[] = {
        {25, 3, 4, 18, 5, 16},
        {30, 5, 6, 20, 8, 19},
        // Up to 34 rows the combined page would not fit: the credits stay on a page apart.
        {31, 5, 6, 20, 8, 19},
        {34, 7, 8, 22, 10, 21},
        // From 35 rows on, introduction and credits fill one page, the prompt on its last row.
        {35, 7, 4, 0, 19, 30},
        {43, 11, 7, 0, 22, 33},
        {50, 15, 11, 0, 26, 37},
    };
    for (const Layout& l : layouts) {
        StartScreen(l.rows);
        const uint8_t normalStart = host::Console().Cells().cursorStart;
        const uint8_t normalEnd = host::Console().Cells().cursorEnd;
        const int waits = l.introPrompt != 0 ? 2 : 1;
        // Spaces typed during the banner's wait, to skip it, are dropped when it ends; the keys
        // typed after it answer the prompts.
        Push(' ', 3);
        for (int i = 0; i < waits; ++i)
            recorder_->PushKeyAfterPause('a');
        app::ShowIntroduction(toolkit_);
        EXPECT_TRUE(recorder_->ScriptEmpty()) << l.rows;
        ASSERT_EQ(recorder_->pauses, std::vector<int>{5000}) << l.rows;
        ASSERT_EQ(KeysTaken(), static_cast<size_t>(3 + waits)) << l.rows;

        const Shot& banner = recorder_->atPauses[0];
        EXPECT_TRUE(banner.cursorHidden) << l.rows;
        EXPECT_TRUE(Blank(banner.Row(l.bannerFirst))) << l.rows;
        EXPECT_EQ(banner.Row(l.bannerFirst + 1).rfind(" KEELSWAP II - or better - ", 0), 0u) << l.rows;
        EXPECT_EQ(banner.Row(l.bannerFirst + 13).substr(0, 52),
                  "                            V e r s i o n   2 . 5 0 ")
            << l.rows;
        EXPECT_NE(banner.Row(l.bannerFirst + 15).find("Brenvald"), std::string::npos) << l.rows;
        EXPECT_TRUE(Blank(banner.Row(l.bannerFirst + 17))) << l.rows;

        // The introduction waits for its key with the dropped Spaces gone.
        const Shot& first = AtKey(3);
        EXPECT_FALSE(first.cursorHidden) << l.rows;
        if (l.introText != 0) {
            EXPECT_EQ(first.Row(l.introText).rfind(" This program was written 'cause I", 0), 0u) << l.rows;
            EXPECT_TRUE(Blank(first.Row(l.introText - 1))) << l.rows;
        }
        const Shot& credits = AtKey(static_cast<size_t>(3 + waits - 1));
        if (l.introPrompt != 0) {
            EXPECT_EQ(first.Row(l.introPrompt).rfind("Hit a key to continue... ", 0), 0u) << l.rows;
            EXPECT_EQ(first.Row(l.introPrompt - 2).rfind(" To update you current configuration", 0), 0u);
            EXPECT_TRUE(Blank(credits.Row(l.creditsThanks - 2))) << l.rows;
        } else {
            // One page: the end of the introduction right above the credits.
            EXPECT_EQ(first.Row(l.creditsThanks - 3).rfind(" To update you current configuration", 0), 0u)
                << l.rows;
        }
        EXPECT_EQ(credits.Row(l.creditsThanks)
                      .rfind(" Thanks to the following people for their great programs : ", 0),
                  0u)
            << l.rows;
        EXPECT_EQ(credits.Row(l.creditsThanks + 2).substr(0, 36), "    Product :         Trademark of: ");
        EXPECT_EQ(credits.Row(l.creditsThanks + 4).substr(0, 22), "    IMAIL             ");
        EXPECT_EQ(credits.Row(l.creditsThanks + 9).substr(0, 35), "    KEELSWAP          Brenvald :-) ");
        EXPECT_EQ(credits.Row(l.creditsPrompt).rfind("Hit a key to continue... ", 0), 0u) << l.rows;
        for (const Shot* shot : {&banner, &first, &credits})
            for (int row = 3; row <= l.rows - 5; ++row)
                EXPECT_EQ(shot->Row(row)[79], ' ') << l.rows << " row " << row << " runs to column 80";

        host::TextConsole& con = host::Console();
        EXPECT_EQ(con.Window(), ui::WorkingWindow(toolkit_));
        EXPECT_EQ(con.WhereX(), 1);
        EXPECT_EQ(con.WhereY(), 1);
        for (int row = 3; row <= l.rows - 5; ++row)
            EXPECT_TRUE(Blank(testing_support::ScreenRow(row))) << l.rows << " row " << row;
        EXPECT_EQ(con.Cells().cursorStart, normalStart);
        EXPECT_EQ(con.Cells().cursorEnd, normalEnd);
    }
}

// Ctrl+C during the banner's wait is answered when the wait ends, over the banner; the other
// keys of the wait are dropped either way.
TEST_F(Introduction, CtrlCDuringTheBannerIsAnsweredWhenTheWaitEnds) {
    constexpr uint16_t CtrlC = 0x2E03;
    for (const char answer : {'n', 'y'}) {
        SCOPED_TRACE(answer);
        StartScreen(25);
        const ui::LeaveOffer offer(toolkit_);
        Push(Keys{' ', CtrlC, static_cast<uint16_t>(answer), ' '});
        recorder_->PushKeyAfterPause('a');
        recorder_->PushKeyAfterPause('a');
        if (answer == 'y') {
            try {
                app::ShowIntroduction(toolkit_);
                ADD_FAILURE() << "the introduction went on";
            } catch (const base::RunStop& stop) {
                EXPECT_EQ(stop.exitCode, ui::LeftSetupExitCode);
            }
        } else {
            app::ShowIntroduction(toolkit_);
            EXPECT_TRUE(recorder_->ScriptEmpty());
            ASSERT_EQ(KeysTaken(), 6u);
            // The introduction then waits for the keys typed after the wait.
            EXPECT_EQ(AtKey(4).Row(4).rfind(" This program was written 'cause I", 0), 0u);
        }
        const Shot& asked = AtKey(2);
        EXPECT_EQ(asked.Row(20).rfind("Leave the setup without saving? (y/N) ", 0), 0u);
        EXPECT_EQ(asked.Row(4).rfind(" KEELSWAP II - or better - ", 0), 0u);
    }
}

TEST_F(Introduction, TheCreditsNameNoTrademarkHolder) {
    recorder_->PushKeyAfterPause('a');
    recorder_->PushKeyAfterPause('a');
    app::ShowIntroduction(toolkit_);
    const Shot& credits = AtKey(1);
    for (int line = 5; line <= 9; ++line)
        EXPECT_EQ(credits.Row(4 + line).substr(22), "its respective owner" + std::string(38, ' ')) << line;
}

TEST_F(Introduction, TheBannerLettersAreSlantedShadeWithAShadowRow) {
    recorder_->PushKeyAfterPause('a');
    recorder_->PushKeyAfterPause('a');
    app::ShowIntroduction(toolkit_);
    const Shot& banner = recorder_->atPauses.at(0);
    const char shade = '\xB0';
    for (int row = 6; row <= 14; ++row) {
        const std::string line = banner.Row(row);
        SCOPED_TRACE(row);
        EXPECT_EQ(line[0], ' ');
        EXPECT_LT(line.find_last_not_of(' '), 78u);
        EXPECT_EQ(line.find_first_not_of(std::string(" /") + shade), std::string::npos);
        for (size_t i = 1; i < line.size(); ++i)
            if (line[i] == shade && line[i - 1] != shade) {
                EXPECT_EQ(line[i - 1], '/') << i;
            }
        EXPECT_EQ(line.find(shade) != std::string::npos, row < 14)
            << "shade in the letters, none in the shadow";
    }
}

}  // namespace
