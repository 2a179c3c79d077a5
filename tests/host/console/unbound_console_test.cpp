// SPDX-License-Identifier: MIT
// The console when no backend is bound (made without one, or after it is given back): everything the run may
// call on it works and shows nothing, and no key ever comes.
#include <gtest/gtest.h>

#include <memory>

#include "base/run_stop.h"
#include "host/console/text_console.h"
#include "support/headless_backend.h"
#include "ui/keyboard.h"
#include "ui/toolkit.h"

namespace {

// Given back, or bound to no backend at all: either way the console is the one that shows
// nothing.
class UnboundConsole : public testing::TestWithParam<bool> {};

TEST_P(UnboundConsole, TakesEveryCallShowsNothingAndDeliversNoKey) {
    host::TextConsole con(GetParam() ? std::make_unique<testing_support::HeadlessBackend>() : nullptr);
    if (GetParam()) con.Unbind();
    EXPECT_EQ(con.Rows(), 25);
    const ui::Toolkit toolkit = ui::StartToolkit(con, {});
    con.SetWindow({0, 2, 79, 19});
    con.GotoXY(3, 4);
    con.Write("text\r\n\b\a");
    con.WriteLn("more");
    con.ClrEol();
    con.DelLine();
    con.ClrScr();
    con.Sound(440);
    con.Delay(10);
    con.NoSound();
    con.Finish();
    EXPECT_FALSE(con.MousePresent());
    EXPECT_FALSE(con.TakeButtonPresses(0));
    EXPECT_FALSE(con.WaitInput(0));
    EXPECT_FALSE(con.KeyPressed());
    EXPECT_FALSE(con.ReadKey().has_value()) << "a key came from no backend";
    // The toolkit's key wait turns that into the run's stop.
    try {
        ui::ReadConsoleKey(toolkit);
        ADD_FAILURE() << "a key came from no backend";
    } catch (const base::RunStop& stop) {
        EXPECT_EQ(stop.exitCode, 1);
        EXPECT_STREQ(stop.place, "ReadKey");
    }
}

INSTANTIATE_TEST_SUITE_P(GivenBackOrBoundToNone, UnboundConsole, testing::Bool());

}  // namespace
