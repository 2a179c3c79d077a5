// SPDX-License-Identifier: MIT
// The two ends of a run on the screen: the fatal stop centred in the working window, and
// the normal end with " ■ Finito!" below the last log line and the cursor parked.

#include "app/run_end.h"

#include <gtest/gtest.h>

#include <string>

#include "app/screen_frame.h"
#include "base/run_stop.h"
#include "convert/output_run.h"
#include "support/test_support.h"
#include "ui/screen_placement.h"

namespace {

using testing_support::ScreenRow;

TEST(RunEnd, FatalStopCentresTheMessageAndEndsAsTheProgramsOwnStop) {
    testing_support::UseHeadlessConsole(25);
    ui::Toolkit toolkit = ui::StartToolkit(testing_support::TestConsole(), {});
    ui::RecordFullScreenWindow(toolkit);
    app::DrawScreenFrame(toolkit);
    testing_support::TestConsole().WriteLn("an earlier line");
    try {
        app::FatalStop(toolkit, "IMAIL.AR not found!", 2, "what failed");
        FAIL() << "FatalStop returned";
    } catch (const base::RunStop& stop) {
        EXPECT_EQ(stop.exitCode, 2);
        EXPECT_STREQ(stop.place, "");  // no "Runtime error" line
        EXPECT_EQ(stop.detail, "what failed");
    }
    EXPECT_EQ(ScreenRow(3), std::string(80, ' '));  // the window was cleared
    EXPECT_EQ(ScreenRow(10), std::string(30, ' ') + "IMAIL.AR not found!" + std::string(31, ' '));
    app::ParkScreenForExit(toolkit);
    EXPECT_EQ(testing_support::TestConsole().Cells().cursorCol, 0);
    EXPECT_EQ(testing_support::TestConsole().Cells().cursorRow, 23);
    EXPECT_EQ(testing_support::TestConsole().Window(), toolkit.fullScreen);
}

TEST(RunEnd, MissingImailArStopsTheRunOnTheScreen) {
    output_test::OutputRun run(output_test::MessagesRa);
    EXPECT_EQ(run.Run(), 2);
    EXPECT_EQ(ScreenRow(10).substr(30, 19), "IMAIL.AR not found!");
    EXPECT_FALSE(testing_support::PathExists(run.File("MESSAGES.RA")));
}

TEST(RunEnd, FinitoStandsBelowTheLastLogLineAndTheCursorOnRowTwentyFour) {
    struct Size {
        int areas, finitoRow;
    };
    // A short log ends inside the window; a long one has scrolled it to its last row.
    for (const Size s : {Size{3, 8}, Size{40, 20}}) {
        SCOPED_TRACE(s.areas);
        output_test::OutputRun run(output_test::MessagesRa);
        testing_support::MakeSampleAreas(run.File("IMAIL.AR"), s.areas);
        EXPECT_EQ(run.Run(), 0);
        app::ParkScreenForExit(run.toolkit);
        EXPECT_EQ(ScreenRow(s.finitoRow).substr(0, 11), " \xFE Finito! ");
        EXPECT_EQ(ScreenRow(s.finitoRow - 1).substr(0, 9), " \xFE Writin");
        EXPECT_EQ(ScreenRow(21), std::string(80, '\xC4'));
        EXPECT_EQ(testing_support::TestConsole().Cells().cursorCol, 0);
        EXPECT_EQ(testing_support::TestConsole().Cells().cursorRow, 23);
    }
}

}  // namespace
