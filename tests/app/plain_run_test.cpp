// SPDX-License-Identifier: MIT
// Runs of the built keelswap with standard output not a terminal: the log as plain lines,
// the exit codes, and the files it must not touch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ConfiguredCopy;
using testing_support::ListDir;
using testing_support::MakeSampleAreas;
using testing_support::TempDir;

// Base options for ConfiguredCopy: marked as configured, with every output switch off. Tests that
// need an output append to a copy of this list, so "--areas-bbs", "off" is later followed by
// "--areas-bbs", "on". They rely on the later value winning, so new options belong at the end, not
// in front.
const std::vector<std::string> AllOff = {"--configured", "1",   "--messages-ra", "off", "--config-bbs", "off",
                                         "--areas-bbs",  "off", "--folder-sys",  "off"};

// Cuts the text at each line feed and drops the line feed itself. "a\nb\n" and "a\nb" both give
// two lines, "\n\n" gives two empty ones and an empty text gives none. A missing final line feed
// therefore cannot be seen in the result; a test that cares has to look at the raw text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // After a final line feed start equals the size, so no empty extra line is added. Only an
    // unterminated tail gets in here.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Runs the normal pass with no output switched on, which leaves the log as its only product. The
// expected log is one opening line, one line for each of the 30 areas and one closing line, 32 in
// all.
TEST(PlainRun, AllSwitchesOffLogsEveryAreaInFileOrderAndWritesNothing) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 30);
    const std::string exe = ConfiguredCopy(dir.Path(), AllOff);
    // Taken after the sample file and the program copy are in place, so both count as already
    // there and anything else that turns up is the run's doing.
    const auto before = ListDir(dir.Path());
    const auto r = testing_support::Run({exe}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // An ASSERT, not an EXPECT, because the loop below indexes lines[1] to lines[30] and would
    // read past the end of a shorter log.
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), " ■ Reading area configuration from IMAIL.AR");
    // rfind with position 0 can match at the very start only, so this is a test for the prefix.
    // The tag and description after it are left to the next test.
    for (size_t i = 1; i <= 30; ++i)
        EXPECT_EQ(lines[i].rfind(" ■ Processing  ", 0), 0u) << lines[i];
    EXPECT_EQ(lines.back(), " ■ Finito!");
    // Lines() hides whether the last line was terminated, so the raw output is checked for it. The
    // ASSERT on 32 lines already guarantees that the output is not empty here.
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(ListDir(dir.Path()), before);
}

// Builds a single 674-byte record by hand, so that the exact bytes of tag and description are
// known, and compares the whole log line with them.
TEST(PlainRun, LogLineShowsTagRightAlignedAndFortyTwoDescriptionBytes) {
    TempDir dir;
    // All zeros at first, so the 10-character tag is followed by 11 zero bytes in its 21-byte
    // field. Those zeros are what the expected line shows as blanks.
    std::vector<uint8_t> record(674, 0);
    const std::string tag = "FIDO.SYSOP";
    const std::string desc = "A description that is longer than forty-two characters";
    std::copy(tag.begin(), tag.end(), record.begin());
    // The description starts at byte 21, right behind the tag field. It has 54 characters, ends at
    // byte 74 and so stays clear of byte 83, which is set below. Being longer than 42, it shows
    // where the log line cuts it: after "forty-tw".
    std::copy(desc.begin(), desc.end(), record.begin() + 21);
    record[83] = 'A';
    testing_support::WriteBytes(dir.File("IMAIL.AR"), record);
    const auto r = testing_support::Run({ConfiguredCopy(dir.Path(), AllOff)}, dir.Path());
    const auto lines = Lines(r.out);
    // lines[0] is the opening line and lines[1] the only area, so two lines must exist before the
    // second is read.
    ASSERT_GE(lines.size(), 2u);
    // One blank, the 21 tag bytes (zeros shown as blanks), then 42 description bytes.
    EXPECT_EQ(lines[1], " ■ Processing  FIDO.SYSOP           " + desc.substr(0, 42));
}

// The runs that fail: the exit code, the log, and the line after it on standard error that
// names the file and says in words what is wrong. The program runs as a user who owns none
// of the files, as a board's cron job often does.
TEST(PlainRun, FailuresEndWithTheirCodeAndNameTheFile) {
    // What is put into the directory before the run. Nothing leaves IMAIL.AR out; every other
    // value starts from three sample areas, and all but Areas then change one thing more. A new
    // value needs its own step in the loop below, or it behaves like Areas.
    enum Prepare {
        Nothing,
        Areas,
        AreasCutShort,
        AreasUnreadable,
        AreasOtherUsersReadOnly,
        ReadOnlyOutput,
        OtherUsersOutputInStickyDirectory,
        ShortOutput
    };
    // One row for each run. The text in what goes into the failure trace, so it should tell the
    // rows apart.
    struct Case {
        const char* what;
        Prepare prepare;
        std::string imailAr, messagesRa;  // configured paths, "D" standing for the directory
        int exitCode;
        // Compared over its own length only, so an empty string accepts any standard output. The
        // row with a directory as IMAIL.AR uses that and checks no log text.
        std::string out;  // what standard output begins with
        std::string err;  // all of standard error, "D" standing for the directory
    } const cases[] = {
        {"empty IMAIL.AR path", Nothing, "", "D/MESSAGES.RA", 2, "IMAIL.AR not found!\n",
         "keelswap: IMAIL.AR not found: its path is empty\n"},
        {"missing IMAIL.AR", Nothing, "D/IMAIL.AR", "D/MESSAGES.RA", 2, "IMAIL.AR not found!\n",
         "keelswap: IMAIL.AR not found: cannot open D/IMAIL.AR: no such file\n"},
        {"IMAIL.AR a directory", Nothing, "D/sub", "D/MESSAGES.RA", 5, "",
         "Runtime error 005 at ConvertAreas.\nkeelswap: not a regular file: D/sub (a directory)\n"},
        {"IMAIL.AR unreadable", AreasUnreadable, "D/IMAIL.AR", "D/MESSAGES.RA", 2, "IMAIL.AR not found!\n",
         "keelswap: IMAIL.AR not found: cannot open D/IMAIL.AR: permission denied\n"},
        {"IMAIL.AR read-only, of another user", AreasOtherUsersReadOnly, "D/IMAIL.AR", "D/MESSAGES.RA", 0,
         " \xE2\x96\xA0 Reading area configuration from IMAIL.AR\n", ""},
        {"IMAIL.AR cut short", AreasCutShort, "D/IMAIL.AR", "D/MESSAGES.RA", 100,
         " \xE2\x96\xA0 Reading area configuration from IMAIL.AR\n",
         "Runtime error 100 at ConvertAreas.\n"
         "keelswap: D/IMAIL.AR ends in the middle of a record (byte 1,348 of 674-byte records)"
         "; its size is a multiple of none of 674, 2,194 and 2,228 bytes, the records of IMAIL's layouts: an "
         "IMAIL.CF beside it tells which it has\n"},
        {"read-only output", ReadOnlyOutput, "D/IMAIL.AR", "D/MESSAGES.RA", 5,
         " \xE2\x96\xA0 Reading area configuration from IMAIL.AR\n",
         "Runtime error 005 at SaveMessagesRa.\n"
         "keelswap: cannot replace D/MESSAGES.RA: read-only (no write permission bits)\n"},
        {"another user's output in a sticky directory", OtherUsersOutputInStickyDirectory, "D/IMAIL.AR",
         "D/MESSAGES.RA", 5, " \xE2\x96\xA0 Reading old areas from MESSAGES.RA \n",
         "Runtime error 005 at SaveMessagesRa.\n"
         "keelswap: cannot replace D/MESSAGES.RA: the directory D is sticky and the file belongs to "
         "another user\n"},
        {"old output cut short", ShortOutput, "D/IMAIL.AR", "D/MESSAGES.RA", 100,
         " \xE2\x96\xA0 Reading old areas from MESSAGES.RA \n",
         "Runtime error 100 at LoadMessagesRa.\n"
         "keelswap: D/MESSAGES.RA is too short: it ends after 100 bytes, 25,600 are needed\n"},
        {"output in a missing directory", Areas, "D/IMAIL.AR", "D/gone/MESSAGES.RA", 3,
         " \xE2\x96\xA0 Reading area configuration from IMAIL.AR\n",
         "Runtime error 003 at SaveMessagesRa.\n"
         "keelswap: cannot create D/gone/MESSAGES.RA: the directory D/gone does not exist\n"},
    };
    // Each row gets a fresh directory, so modes and files set up for one row cannot reach the
    // next. An ASSERT that fails in here leaves the whole test, and the rows after it do not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto inDir = [&dir](std::string text) {
            for (size_t at = text.find("D/"); at != std::string::npos;
                 at = text.find("D/", at + dir.Path().size()))
                text.replace(at, 1, dir.Path());
            // The form without a slash, as in "the directory D is sticky". Only the first one is
            // replaced, which is enough as no row has two.
            if (const size_t at = text.find(" D "); at != std::string::npos)
                text.replace(at + 1, 1, dir.Path());
            return text;
        };
        // In a sticky directory a file's owner may still replace it. Where the run cannot be given
        // a different user the refusal would not happen, so the row is passed over.
        if (c.prepare == OtherUsersOutputInStickyDirectory && !testing_support::NonOwnerIsAnotherUser())
            continue;
        // The run's user needs write permission here to create its files. With a narrower mode the
        // rows would fail on the directory and not on the condition they are meant to show. chmod
        // is used because, unlike the mode given when a directory is made, it is not cut down by
        // the umask.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        ::mkdir(dir.File("sub").c_str(), 0755);
        const std::string areas = dir.File("IMAIL.AR");
        // Three records, 2,022 bytes. The rows with Nothing go without, so that IMAIL.AR is
        // missing or the configured path leads elsewhere.
        if (c.prepare != Nothing) MakeSampleAreas(areas, 3);
        // Leaves 1,448 bytes: two whole records and 100 bytes of the third. The expected message
        // names byte 1,348, which is 2 times 674, the start of the incomplete record and not the
        // end of the file.
        if (c.prepare == AreasCutShort) {
            ASSERT_EQ(::truncate(areas.c_str(), 674 * 2 + 100), 0);
        }
        // Mode 0 stops an ordinary user but not root, which passes over permission bits. The row
        // therefore depends on RunAsNonOwner below.
        if (c.prepare == AreasUnreadable) {
            ASSERT_EQ(::chmod(areas.c_str(), 0), 0);
        }
        // Reading is all the program needs from IMAIL.AR, so this row expects a normal conversion
        // with exit code 0.
        if (c.prepare == AreasOtherUsersReadOnly) {
            ASSERT_EQ(::chmod(areas.c_str(), 0444), 0);
        }
        // 100 bytes where 25,600 are needed, so the run has to stop while it loads the old file,
        // before it reaches the saving.
        if (c.prepare == ShortOutput) {
            testing_support::WriteBytes(dir.File("MESSAGES.RA"), std::vector<uint8_t>(100, 7));
            ASSERT_EQ(::chmod(dir.File("MESSAGES.RA").c_str(), 0666), 0);  // the non-owner's to write
        }
        // The old file has its full 25,600 bytes, so loading it succeeds and the error comes from
        // SaveMessagesRa.
        if (c.prepare == OtherUsersOutputInStickyDirectory) {
            testing_support::WriteBytes(dir.File("MESSAGES.RA"), std::vector<uint8_t>(25600, 7));
            ASSERT_EQ(::chmod(dir.File("MESSAGES.RA").c_str(), 0666), 0);
            // Set last, once the file exists. File and directory are both writable for everyone,
            // which leaves the sticky bit as the one thing that prevents the replacement.
            ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
        }
        // Full size again, but without write bits. The directory would allow a rename over the
        // file, so the refusal expected here comes from the program respecting the file's mode.
        if (c.prepare == ReadOnlyOutput) {
            testing_support::WriteBytes(dir.File("MESSAGES.RA"), std::vector<uint8_t>(25600, 7));
            ASSERT_EQ(::chmod(dir.File("MESSAGES.RA").c_str(), 0444), 0);
        }
        // A copy, as AllOff is shared by other tests. The "on" for --messages-ra appended here
        // overrides the "off" it already holds.
        auto options = AllOff;
        options.insert(options.end(),
                       {"--imail-ar", inDir(c.imailAr), "--messages-ra", "on", "--messages-ra-path",
                        inDir(c.messagesRa), "--default", "sysop=100", "--groups-from-default"});
        const std::string exe = ConfiguredCopy(dir.Path(), options);
        // Comes after ConfiguredCopy and before the listing, so that whatever the preparation
        // leaves in the directory belongs to the old state.
        testing_support::HandLocksToNonOwner(dir.Path());
        auto before = ListDir(dir.Path());
        // Some rows have no MESSAGES.RA. For those the comparison of bytes after the run says
        // little, and it is the directory listing that shows none was created.
        const auto oldRa = testing_support::ReadBytes(dir.File("MESSAGES.RA"));
        const auto r = testing_support::RunAsNonOwner({exe}, dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // A prefix, because the area lines that may follow are not spelled out in the table.
        // Standard error is compared whole.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(r.err, inDir(c.err));
        // The one successful row starts without MESSAGES.RA, so the run must add exactly that
        // name. The expected list is sorted again after the push_back to match the order in which
        // ListDir returns names.
        if (c.exitCode == 0) {
            before.push_back("MESSAGES.RA");
            std::sort(before.begin(), before.end());
            EXPECT_EQ(testing_support::ReadBytes(dir.File("MESSAGES.RA")).size(), 25600u);
        } else {
            // A failed run must leave the old file byte for byte, even where it was too short to
            // be used.
            EXPECT_EQ(testing_support::ReadBytes(dir.File("MESSAGES.RA")), oldRa);
        }
        EXPECT_EQ(ListDir(dir.Path()), before);
    }
}

// An IMAIL.AR of zero bytes ends in no incomplete record, so error 100 does not apply. Converting
// it would replace four lists with empty ones; the run has to refuse instead, with all four
// outputs switched on.
TEST(PlainRun, EmptyImailArIsRefusedWith66AndEveryOutputStays) {
    TempDir dir;
    testing_support::WriteText(dir.File("IMAIL.AR"), "");
    const std::string exe =
        ConfiguredCopy(dir.Path(), {"--configured", "1", "--messages-ra", "on", "--messages-ra-path",
                                    "MESSAGES.RA", "--config-bbs", "on", "--config-bbs-path", "CONFIG.BBS",
                                    "--folder-sys", "on", "--folder-sys-path", "FOLDER.SYS", "--areas-bbs",
                                    "on", "--areas-bbs-path", "AREAS.BBS"});
    // Each file is filled with a different byte, so contents written to the wrong file would show
    // as well as contents changed.
    const std::vector<uint8_t> ra(25600, 7), qbbs(9711, 8), folders(244, 9);
    testing_support::WriteBytes(dir.File("MESSAGES.RA"), ra);
    testing_support::WriteBytes(dir.File("CONFIG.BBS"), qbbs);
    testing_support::WriteBytes(dir.File("FOLDER.SYS"), folders);
    testing_support::WriteText(dir.File("AREAS.BBS"), "old\r\n");
    const auto before = ListDir(dir.Path());
    // Both runs use the same directory without a reset. That works because the first one must not
    // change anything, which the checks at the end of the loop body confirm before the second
    // starts.
    for (const char* dryRun : {"", "--dry-run"}) {
        SCOPED_TRACE(dryRun);
        std::vector<std::string> argv = {exe};
        // The empty string in the list means no option at all. It must not be passed on: the
        // program takes an empty argument for an unknown one and ends with 64.
        if (*dryRun != '\0') argv.push_back(dryRun);
        const auto r = testing_support::Run(argv, dir.Path());
        EXPECT_EQ(r.exitCode, 66);
        EXPECT_EQ(r.err, "keelswap: IMAIL.AR holds no areas; nothing written (" + dir.File("IMAIL.AR") +
                             " is empty)\n");
        EXPECT_EQ(testing_support::ReadBytes(dir.File("MESSAGES.RA")), ra);
        EXPECT_EQ(testing_support::ReadBytes(dir.File("CONFIG.BBS")), qbbs);
        EXPECT_EQ(testing_support::ReadBytes(dir.File("FOLDER.SYS")), folders);
        EXPECT_EQ(testing_support::ReadText(dir.File("AREAS.BBS")), "old\r\n");
        EXPECT_EQ(ListDir(dir.Path()), before);
    }
}

// The run reads record by record, so the damage at the end shows only after the good records have
// been logged.
TEST(PlainRun, IncompleteLastRecordLogsTheCompleteOnesThenStopsWithError100) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 4);
    // 2,359 bytes: three whole records and half of the fourth. The message below accordingly names
    // byte 2,022, which is 3 times 674.
    ASSERT_EQ(::truncate(dir.File("IMAIL.AR").c_str(), 674 * 3 + 337), 0);
    const auto r = testing_support::Run({ConfiguredCopy(dir.Path(), AllOff)}, dir.Path());
    EXPECT_EQ(r.exitCode, 100);
    const auto lines = Lines(r.out);
    // The opening line and three areas. The next check finds an area line at the end, so the
    // closing "Finito!" was not printed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back().rfind(" ■ Processing", 0), 0u);
    EXPECT_EQ(r.err, "Runtime error 100 at ConvertAreas.\nkeelswap: " + dir.File("IMAIL.AR") +
                         " ends in the middle of a record (byte 2,022 of 674-byte records)"
                         "; its size is a multiple of none of 674, 2,194 and 2,228 bytes, the records of "
                         "IMAIL's layouts: an IMAIL.CF beside it tells which it has\n");
}

// A program without settings would begin its setup, which needs a terminal. Run through a pipe, it
// has to end with 1 instead of waiting for answers.
TEST(PlainRun, FirstRunWithoutTerminalStopsAtOnceTouchingNothing) {
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const std::string exe = dir.File("keelswap");
    // The built program is copied byte for byte, not made with ConfiguredCopy, since a configured
    // copy would convert and never ask for the setup.
    testing_support::WriteBytes(exe, testing_support::ReadBytes(KEELSWAP_EXE));
    ::chmod(exe.c_str(), 0755);
    const auto before = testing_support::ReadBytes(exe);
    const auto r = testing_support::Run({exe}, dir.Path(), {"RA=" + dir.Path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    // The names are written out, so this also proves that no lock, log or temporary file was left
    // behind.
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"IMAIL.AR", "keelswap"}));
    // The settings are saved inside the program file, so a setup that had got anywhere would show
    // as changed bytes.
    EXPECT_EQ(testing_support::ReadBytes(exe), before);
}

// A setup whose save could not replace the program file is refused before its first screen,
// not after the last answer: exit code 5, the reason on standard error, nothing drawn and
// nothing changed. A run without the setup does not need to save and converts.
TEST(PlainRun, SetupIsRefusedAtOnceWhenTheProgramFileCannotBeSaved) {
    // Last line of the expected error text. The whole is intro, the program's path, the row's
    // reason, a line feed and then this.
    const std::string advice = "keelswap: copy keelswap to a directory you can write and run the copy.\n";
    const std::string intro =
        "keelswap: the setup cannot save its settings into this program file: cannot replace ";
    // What stands in the way of replacing the program file: its own mode, the mode of its
    // directory, or the sticky bit. The loop makes sure that the other two would allow it, so the
    // reason in the message can have one cause only.
    enum Blocker { ReadOnlyFile, UnwritableDirectory, StickyDirectory };
    struct Case {
        const char* what;
        // Whether the copy already holds settings. Without them a plain run leads to the setup;
        // with them only /C or /c does, and a run without arguments converts.
        bool configured;
        std::vector<std::string> args;
        Blocker blocker;
        int exitCode;
        std::string reason;  // after the program's path; empty for a run that converts
    } const cases[] = {
        {"first run, read-only file", false, {}, ReadOnlyFile, 5, ": read-only (no write permission bits)"},
        {"/C, read-only file", true, {"/C"}, ReadOnlyFile, 5, ": read-only (no write permission bits)"},
        {"first run, unwritable directory",
         false,
         {},
         UnwritableDirectory,
         5,
         ": no new file can be made in D: permission denied"},
        {"/C, unwritable directory",
         true,
         {"/c"},
         UnwritableDirectory,
         5,
         ": no new file can be made in D: permission denied"},
        // Both writable for everyone, but neither the running user's: the rename would fail.
        {"/C, another user's file in a sticky directory",
         true,
         {"/C"},
         StickyDirectory,
         5,
         ": the directory D is sticky and the file belongs to another user"},
        {"configured run, read-only file", true, {}, ReadOnlyFile, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // If the run's user is the owner of the file, the sticky bit does not hold it back and
        // there is nothing to refuse.
        if (c.blocker == StickyDirectory && !testing_support::NonOwnerIsAnotherUser()) continue;
        TempDir dir;
        MakeSampleAreas(dir.File("IMAIL.AR"), 2);
        std::string exe = dir.File("keelswap");
        if (c.configured) {
            exe = ConfiguredCopy(dir.Path(), AllOff);
        } else {
            testing_support::WriteBytes(exe, testing_support::ReadBytes(KEELSWAP_EXE));
        }
        // The directory is open to everyone, so the missing write bits of the file are the only
        // obstacle. 0555 keeps the execute bits, without which the program could not be started.
        if (c.blocker == ReadOnlyFile) {
            ASSERT_EQ(::chmod(exe.c_str(), 0555), 0);
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        } else if (c.blocker == StickyDirectory) {
            // Everyone may write the file, but that does not help: saving means renaming a new
            // file over it, and the sticky directory allows this only to the owner of the file or
            // directory, or to root.
            ASSERT_EQ(::chmod(exe.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
        } else {
            ASSERT_EQ(::chmod(exe.c_str(), 0755), 0);
            // The program file is the running user's to write; its directory is not.
            if (testing_support::NonOwnerIsAnotherUser()) {
                // The program file is handed to the run's user while the directory stays with the
                // present owner. With 0755 that user can search the directory but create nothing
                // in it.
                ASSERT_EQ(::chown(exe.c_str(), 65534, 65534), 0);
                ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
            } else {
                // Here the run's user owns the directory too, so 0755 would still let it write.
                // The owner's write bit has to go as well.
                ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
            }
        }
        testing_support::HandLocksToNonOwner(dir.Path());
        // Read after the last change to the file and before the run, as the reference for the
        // final comparison.
        const auto program = testing_support::ReadBytes(exe);
        const auto before = ListDir(dir.Path());
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = testing_support::RunAsNonOwner(argv, dir.Path(), {"RA=" + dir.Path()});
        ::chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // The converting row has no reason text. That it succeeds on a read-only program file
        // shows that the check belongs to the setup and not to every start.
        if (c.exitCode == 0) {
            EXPECT_NE(r.out.find("Finito"), std::string::npos) << r.out;
        } else {
            std::string reason = c.reason;
            // The reasons write the directory as "in D: permission denied" or "directory D is
            // sticky", so both endings are tried. at + 1 steps over the blank and replaces the
            // letter alone; a reason with neither stays as it is.
            for (const char* shown : {" D:", " D "})
                if (const size_t at = reason.find(shown); at != std::string::npos)
                    reason.replace(at + 1, 1, dir.Path());
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, intro + exe + reason + "\n" + advice);
        }
        EXPECT_EQ(testing_support::ReadBytes(exe), program);
        EXPECT_EQ(ListDir(dir.Path()), before);
    }
}

// Stops the program in the middle of writing, once for each of four signals, and checks that the
// unfinished new list is gone and the old one untouched.
TEST(PlainRun, TerminatingSignalLeavesNoTemporaryFileAndTheOldListInPlace) {
    // The log goes into a pipe that nobody reads: once it is full, the run waits in the
    // middle of its pass, its new AREAS.BBS begun, for as long as the test wants.
    TempDir dir;
    // Enough areas to fill the pipe for certain. The fixed start of an area line is 17 bytes in
    // UTF-8, so 5,000 lines make at least 85,000 bytes, more than the 65,536 a Linux pipe holds by
    // default. With few areas the run would finish before the signal arrives.
    MakeSampleAreas(dir.File("IMAIL.AR"), 5000);
    testing_support::WriteText(dir.File("AREAS.BBS"), "old list\r\n");
    auto options = AllOff;
    options.insert(options.end(), {"--areas-bbs", "on", "--areas-bbs-path", "AREAS.BBS"});
    const std::string exe = ConfiguredCopy(dir.Path(), options);
    // The four runs share one directory and one program copy. Each must leave exactly the three
    // starting files, or the wait for a fourth name below would end too early in the next round.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        int log[2];
        ASSERT_EQ(::pipe(log), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Standard error is thrown away; the test judges the run by its wait status and its
            // files.
            const int null = ::open("/dev/null", O_WRONLY);
            const rlimit noCore{0, 0};  // SIGQUIT dumps no core
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::dup2(log[1], 1);
            ::dup2(null, 2);
            ::close(log[0]);
            // AREAS.BBS is configured as a relative path, so the child must be in the directory
            // before the program starts. If either call fails, _exit ends the child with 127
            // without running the test program's own exit handlers, and the check for a signal
            // fails in the parent.
            if (::chdir(dir.Path().c_str()) == 0)
                ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(log[1]);
        // 6,000 rounds of 10 milliseconds. If the time runs out the signal is sent all the same,
        // so a hanging child is not left behind without one.
        for (int waited = 0; waited < 6000; ++waited) {  // at most a minute
            // The directory starts with AREAS.BBS, IMAIL.AR and keelswap. A fourth name means that
            // the new list is being written beside the old one, which is the moment to interrupt.
            if (ListDir(dir.Path()).size() >= 4) break;  // the new list begun
            ::usleep(10000);
        }
        ::kill(pid, sig);
        // The reading end of the pipe is closed only after the wait. Closed earlier, the blocked
        // write could end in SIGPIPE, and the child would die of another signal than the one sent.
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(log[0]);
        // The program must die of the signal itself. Cleaning up and then leaving with an ordinary
        // exit code would not pass, since the caller could no longer see what ended the run.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"AREAS.BBS", "IMAIL.AR", "keelswap"}));
        EXPECT_EQ(testing_support::ReadText(dir.File("AREAS.BBS")), "old list\r\n");
    }
}

// The cases of the command line for the test below, in groups.
enum Output {
    // Each value selects the checks in the switch of the test below. Converts and ConvertsJson are
    // also the two for which AREAS.BBS must exist afterwards.
    Converts,
    DryRun,
    Usage,
    Version,
    // The command line is accepted, but it asks for the setup and there is no terminal: exit code
    // 1, not the 64 of a usage error.
    NeedsTerminal,
    UsageError,
    ConvertsJson,  // converts, and standard output is one JSON document
    DryRunJson,
    NothingToUndo,  // 66; with --json a document too
    // --undo with --list when nothing is kept. Having nothing to list is a success with 0, while
    // an undo with nothing to undo ends with 66.
    Listed,
    ListedJson,
};
// The arguments leave out the program's path, which the test puts in front. errorLine stays empty
// for cases that are no usage error, where it is not looked at.
struct Case {
    std::vector<std::string> args;
    int exitCode;
    Output output;
    std::string errorLine;  // the first line on standard error for a usage error
};
// Options with a slash are taken in either case, so /C and /c are the same, while those with
// dashes are not: --HELP is unknown. With x before /C the run ends with 64 and not 1, so a bad
// argument is reported before the setup is tried. Nor does --help excuse a stray argument after
// it.
const Case OneArgumentOrTwo[] = {
    {{}, 0, Converts, ""},
    {{"--help"}, 0, Usage, ""},
    {{"-h"}, 0, Usage, ""},
    {{"/?"}, 0, Usage, ""},
    {{"/H"}, 0, Usage, ""},
    {{"/h"}, 0, Usage, ""},
    {{"--version"}, 0, Version, ""},
    {{"/C"}, 1, NeedsTerminal, ""},
    {{"/c"}, 1, NeedsTerminal, ""},
    {{"-x"}, 64, UsageError, "keelswap: unknown argument \"-x\""},
    {{"/X"}, 64, UsageError, "keelswap: unknown argument \"/X\""},
    {{"/CX"}, 64, UsageError, "keelswap: unknown argument \"/CX\""},
    {{"C"}, 64, UsageError, "keelswap: unknown argument \"C\""},
    {{"-C"}, 64, UsageError, "keelswap: unknown argument \"-C\""},
    {{"--HELP"}, 64, UsageError, "keelswap: unknown argument \"--HELP\""},
    {{"--dry-run"}, 0, DryRun, ""},
    {{"--dry"}, 64, UsageError, "keelswap: unknown argument \"--dry\""},
    {{"--DRY-RUN"}, 64, UsageError, "keelswap: unknown argument \"--DRY-RUN\""},
    {{""}, 64, UsageError, "keelswap: unknown argument \"\""},
    {{"x", "/C"}, 64, UsageError, "keelswap: unknown argument \"x\""},
    {{"--help", "x"}, 64, UsageError, "keelswap: unknown argument \"x\""},
};
// The run options together, each at most once.
const Case RunOptionsTogether[] = {
    {{"--strict"}, 0, Converts, ""},
    {{"--strict", "--dry-run"}, 0, DryRun, ""},
    {{"--strict=1"}, 64, UsageError, "keelswap: --strict takes no value; \"--strict=1\" gives one"},
    {{"--log"}, 64, UsageError, "keelswap: --log needs its FILE"},
    {{"--log="}, 64, UsageError, "keelswap: --log needs its FILE"},
    {{"--log", "a.log", "--log", "b.log"}, 64, UsageError, "keelswap: --log is given twice"},
    {{"--dry-run", "--log", "run.log"}, 0, DryRun, ""},
    {{"--log=run.log", "--strict"}, 0, Converts, ""},
    {{"--log", "run.log", "/C"}, 1, NeedsTerminal, ""},
    {{"--undo", "--strict"},
     64,
     UsageError,
     "keelswap: --undo and --strict do not go together: an undo reads no IMAIL.AR, so nothing can warn"},
    {{"--report"}, 0, Converts, ""},
    {{"--wait", "5"}, 0, Converts, ""},
    {{"--wait=0"}, 0, Converts, ""},
    {{"--backups", "3"}, 0, Converts, ""},
    {{"--report", "--changed-exit=20", "--backups", "1", "--wait", "0"}, 20, Converts, ""},
    {{"--dry-run", "--backups", "2", "--wait", "3"}, 0, DryRun, ""},
    {{"/C", "--wait", "1"}, 1, NeedsTerminal, ""},
    {{"--wait", "1", "/c"}, 1, NeedsTerminal, ""},
    {{"/C", "/C"}, 64, UsageError, "keelswap: /C is given twice"},
    {{"--wait", "1", "--wait=2"}, 64, UsageError, "keelswap: --wait is given twice"},
    {{"--report", "--report"}, 64, UsageError, "keelswap: --report is given twice"},
    {{"-h", "/?"}, 64, UsageError, "keelswap: -h and /? are one option, given twice"},
};
// Pairs that mean nothing together name both.
const Case PairsThatMeanNothingTogether[] = {
    {{"--dry-run", "/C"},
     64,
     UsageError,
     "keelswap: --dry-run and /C do not go together: /C goes with --log and --settings and --strict and "
     "--ignore-warning and --brief and --wait and --imail-format only"},
    {{"/c", "--report"},
     64,
     UsageError,
     "keelswap: /c and --report do not go together: /c goes with --log and --settings and --strict and "
     "--ignore-warning and --brief and --wait and --imail-format only"},
    {{"/C", "--changed-exit", "10"},
     64,
     UsageError,
     "keelswap: /C and --changed-exit do not go together: /C goes with --log and --settings and --strict "
     "and --ignore-warning and --brief and --wait and --imail-format only"},
    {{"/C", "--backups", "1"},
     64,
     UsageError,
     "keelswap: /C and --backups do not go together: /C goes with --log and --settings and --strict and "
     "--ignore-warning and --brief and --wait and --imail-format only"},
    {{"/C", "--not-as-root"},
     64,
     UsageError,
     "keelswap: /C and --not-as-root do not go together: /C goes with --log and --settings and --strict "
     "and --ignore-warning and --brief and --wait and --imail-format only"},
    {{"--undo", "/C"},
     64,
     UsageError,
     "keelswap: --undo and /C do not go together: /C goes with --log and --settings and --strict and "
     "--ignore-warning and --brief and --wait and --imail-format only"},
    {{"--undo", "--dry-run"},
     64,
     UsageError,
     "keelswap: --undo and --dry-run do not go together: an undo checks every file before it changes "
     "one"},
    {{"--backups", "2", "--undo"},
     64,
     UsageError,
     "keelswap: --backups and --undo do not go together: an undo keeps no generation of what it puts "
     "back"},
    {{"--undo", "--report"},
     64,
     UsageError,
     "keelswap: --undo and --report do not go together: an undo prints its report anyway"},
    {{"--dry-run", "--report"},
     64,
     UsageError,
     "keelswap: --dry-run and --report do not go together: a dry run prints its report anyway"},
    {{"--help", "--dry-run"},
     64,
     UsageError,
     "keelswap: --help and --dry-run do not go together: --help stands alone"},
    {{"--wait", "2", "--version"},
     64,
     UsageError,
     "keelswap: --wait and --version do not go together: --version stands alone"},
};
// Values.
const Case OptionValues[] = {
    {{"--changed-exit", "17"},
     64,
     UsageError,
     "keelswap: --changed-exit takes N from 10 to 63, except 17; \"17\" is not one"},
    {{"--changed-exit", "9"},
     64,
     UsageError,
     "keelswap: --changed-exit takes N from 10 to 63, except 17; \"9\" is not one"},
    {{"--changed-exit=64"},
     64,
     UsageError,
     "keelswap: --changed-exit takes N from 10 to 63, except 17; \"64\" is not one"},
    {{"--changed-exit", "--dry-run"},
     64,
     UsageError,
     "keelswap: --changed-exit takes N from 10 to 63, except 17; \"--dry-run\" is not one"},
    {{"--changed-exit"}, 64, UsageError, "keelswap: --changed-exit needs its N"},
    {{"--backups", "0"}, 0, Converts, ""},
    {{"--backups", "100"}, 64, UsageError, "keelswap: --backups takes N from 0 to 99; \"100\" is not one"},
    {{"--backups", "1x"}, 64, UsageError, "keelswap: --backups takes N from 0 to 99; \"1x\" is not one"},
    {{"--wait", "-1"}, 64, UsageError, "keelswap: --wait takes S from 0 to 86400; \"-1\" is not one"},
    {{"--wait="}, 64, UsageError, "keelswap: --wait takes S from 0 to 86400; \"\" is not one"},
    {{"--dry-run=1"}, 64, UsageError, "keelswap: --dry-run takes no value; \"--dry-run=1\" gives one"},
};
// The options for cron and scripts, each with /C, --undo, --dry-run and --report.
const Case OptionsForCronAndScripts[] = {
    {{"--brief"}, 0, Converts, ""},
    {{"--brief", "/C"}, 1, NeedsTerminal, ""},
    {{"--brief", "--undo"},
     64,
     UsageError,
     "keelswap: --brief and --undo do not go together: an undo reads no IMAIL.AR, so it logs no area"},
    {{"--brief", "--dry-run"}, 0, DryRun, ""},
    {{"--report", "--brief"}, 0, Converts, ""},
    {{"--ignore-warning", "shared-board"}, 0, Converts, ""},
    {{"/C", "--ignore-warning", "odd-group"}, 1, NeedsTerminal, ""},
    {{"--undo", "--ignore-warning", "odd-group"},
     64,
     UsageError,
     "keelswap: --undo and --ignore-warning do not go together: an undo reads no IMAIL.AR, so nothing "
     "can "
     "warn"},
    {{"--ignore-warning=case-twins", "--dry-run"}, 0, DryRun, ""},
    {{"--report", "--ignore-warning", "case-twins", "--ignore-warning", "sysop-zero"}, 0, Converts, ""},
    {{"--ignore-warning", "odd-group", "--ignore-warning=odd-group"},
     64,
     UsageError,
     "keelswap: --ignore-warning odd-group is given twice"},
    {{"--ignore-warning", "bogus"},
     64,
     UsageError,
     "keelswap: --ignore-warning takes the name of a warning (shared-board, case-twins, board-over-200, "
     "odd-group, sysop-zero, relative-path, stranger-lock, empty-name, tag-chars, long-line, bad-board); "
     "\"bogus\" is not one"},
    {{"--ignore-warning"}, 64, UsageError, "keelswap: --ignore-warning needs its NAME"},
    {{"--json"}, 64, UsageError, "keelswap: --json needs --dry-run, --report or --undo"},
    {{"--json", "/C"},
     64,
     UsageError,
     "keelswap: --json and /C do not go together: /C goes with --log and --settings and --strict and "
     "--ignore-warning and --brief and --wait and --imail-format only"},
    {{"--json", "--undo"}, 66, NothingToUndo, ""},
    {{"--dry-run", "--json"}, 0, DryRunJson, ""},
    {{"--json", "--report"}, 0, ConvertsJson, ""},
    {{"--json", "--brief", "--report", "--log", "run.log"}, 0, ConvertsJson, ""},
    {{"--undo"}, 66, NothingToUndo, ""},
    {{"--backups", "0", "--report"}, 0, Converts, ""},
    {{"--list"}, 64, UsageError, "keelswap: --list needs --undo"},
    {{"--list", "/C"},
     64,
     UsageError,
     "keelswap: --list and /C do not go together: /C goes with --log and --settings and --strict and "
     "--ignore-warning and --brief and --wait and --imail-format only"},
    {{"--undo", "--list"}, 0, Listed, ""},
    {{"--list", "--dry-run"}, 64, UsageError, "keelswap: --list needs --undo"},
    {{"--report", "--list"}, 64, UsageError, "keelswap: --list needs --undo"},
    {{"--undo", "--list", "--json", "--log=run.log"}, 0, ListedJson, ""},
    {{"--undo", "--list", "--changed-exit", "10"},
     64,
     UsageError,
     "keelswap: --list and --changed-exit do not go together: a list changes nothing"},
    {{"--list", "--list"}, 64, UsageError, "keelswap: --list is given twice"},
};
// The layout of IMAIL.AR: with /C and every run option but --undo.
const Case TheLayoutOfImailAr[] = {
    {{"--imail-format", "674"}, 0, Converts, ""},
    {{"--imail-format=674", "--dry-run", "--strict"}, 0, DryRun, ""},
    {{"--imail-format", "674", "/C"}, 1, NeedsTerminal, ""},
    {{"--imail-format", "1.65"},
     64,
     UsageError,
     "keelswap: --imail-format takes one of 674, 1.60, 1.70, 1.75 and 1.80; \"1.65\" is not one"},
    {{"--imail-format"}, 64, UsageError, "keelswap: --imail-format needs its F"},
    {{"--imail-format", "1.80", "--imail-format", "1.70"},
     64,
     UsageError,
     "keelswap: --imail-format is given twice"},
    {{"--undo", "--imail-format", "1.60"},
     64,
     UsageError,
     "keelswap: --undo and --imail-format do not go together: an undo reads no IMAIL.AR"},
};

// The cases in groups, each group a test of its own, so that they run side by side.
struct ArgumentGroup {
    // Becomes the last part of the test's name, so it has to be unique and consist of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Refers to one of the tables above without copying it. This holds because the tables are at
    // namespace scope and live as long as the program.
    std::span<const Case> cases;
};
// The list from which the tests are made. A new table needs a row here; without it its cases
// compile but are not run.
const ArgumentGroup ArgumentGroups[] = {
    {"OneArgumentOrTwo", OneArgumentOrTwo},
    {"RunOptionsTogether", RunOptionsTogether},
    {"PairsThatMeanNothingTogether", PairsThatMeanNothingTogether},
    {"OptionValues", OptionValues},
    {"OptionsForCronAndScripts", OptionsForCronAndScripts},
    {"TheLayoutOfImailAr", TheLayoutOfImailAr},
};

// Its name in the test's name.
void PrintTo(const ArgumentGroup& group, std::ostream* out) {
    *out << group.name;
}

// Holds no state of its own. Each generated test gets one group as its parameter and goes through
// that group's cases.
class Arguments : public testing::TestWithParam<ArgumentGroup> {};

// Every argument case: its exit code, where its text goes, and whether the run converted.
// Only a conversion may write AREAS.BBS; nothing else may touch the directory or the program.
TEST_P(Arguments, AreCheckedBeforeAnythingIsTouched) {
    // One directory and one program copy serve the whole group. The rows with --undo expect no
    // kept generation, so a row that leaves one behind must not stand before them in the same
    // table.
    TempDir dir;
    MakeSampleAreas(dir.File("IMAIL.AR"), 2);
    auto options = AllOff;
    // Just one output is switched on, so the presence of AREAS.BBS is enough to tell whether the
    // run converted.
    options.insert(options.end(), {"--areas-bbs", "on", "--areas-bbs-path", "AREAS.BBS"});
    const std::string exe = ConfiguredCopy(dir.Path(), options);
    const auto program = testing_support::ReadBytes(exe);
    // Only the first line of the usage text. It is compared as a prefix, so the rest of the help
    // can change without touching this test.
    const std::string usage =
        "Usage: keelswap [--settings FILE] [/C] [--log FILE] [--strict] [--ignore-warning NAME]...\n";
    for (const Case& c : GetParam().cases) {
        std::string shown = "(none)";
        // The first argument replaces "(none)" and later ones are joined with a blank, so
        // {"--wait", "5"} is shown as "--wait 5" in a failure.
        for (size_t i = 0; i < c.args.size(); ++i)
            shown = (i == 0 ? "" : shown + " ") + c.args[i];
        // The two files a case may create are removed next, so that what an earlier case wrote is
        // not taken for the work of this one. Where they do not exist the unlink fails, which does
        // no harm.
        SCOPED_TRACE(shown);
        ::unlink(dir.File("AREAS.BBS").c_str());
        ::unlink(dir.File("run.log").c_str());
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = testing_support::Run(argv, dir.Path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // The exit code alone would not tell: the row with --changed-exit=20 converts and ends
        // with 20, while --help ends with 0 and writes nothing.
        EXPECT_EQ(testing_support::PathExists(dir.File("AREAS.BBS")),
                  c.output == Converts || c.output == ConvertsJson);
        // Settings live in the program file, so equal bytes show that no case has saved any.
        EXPECT_EQ(testing_support::ReadBytes(exe), program);
        // A log file only where the command line names one and gets past its check.
        const bool logged =
            c.exitCode != 64 && std::any_of(c.args.begin(), c.args.end(),
                                            [](const std::string& a) { return a.ends_with("run.log"); });
        // Comparing the end of the argument covers both "--log run.log" and "--log=run.log". A run
        // that passes the check of its command line and then lacks a terminal, as with "--log
        // run.log /C", is still expected to leave a log file.
        EXPECT_EQ(testing_support::PathExists(dir.File("run.log")), logged);
        switch (c.output) {
            case Converts:
                EXPECT_NE(r.out.find("Finito"), std::string::npos);
                EXPECT_EQ(r.err, "");
                break;
            // A dry run prints the same log up to "Finito" and then its report. The line feed in
            // front of "Dry run" makes sure that the sentence starts a line of its own.
            case DryRun:
                EXPECT_NE(r.out.find("Finito"), std::string::npos);
                EXPECT_NE(r.out.find("\nDry run: nothing was written."), std::string::npos) << r.out;
                EXPECT_EQ(r.err, "");
                break;
            case Usage:
                EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
                EXPECT_EQ(r.err, "");
                break;
            case Version:
                EXPECT_EQ(r.out, "KEELSWAP 2.5\n");
                EXPECT_EQ(r.err, "");
                break;
            case NeedsTerminal:
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
                break;
            // The three kinds with JSON share one set of checks. "Finito" must not appear, because
            // log lines mixed into standard output would make it unreadable as one document.
            case ConvertsJson:
            case DryRunJson:
            case ListedJson:
                EXPECT_EQ(r.out.rfind("{\"command\":", 0), 0u) << r.out;
                EXPECT_NE(r.out.find("\"schema\":1"), std::string::npos) << r.out;
                EXPECT_EQ(r.out.find("Finito"), std::string::npos) << r.out;
                EXPECT_EQ(r.err, "");
                break;
            case NothingToUndo:
                EXPECT_NE(r.err.find("nothing to undo"), std::string::npos) << r.err;
                // Two truth values are compared: the error object must be in standard output if
                // --json was given and must be missing if it was not. The sentence on standard
                // error is expected either way.
                EXPECT_EQ(r.out.find("\"error\":{\"number\":66") != std::string::npos,
                          std::find(c.args.begin(), c.args.end(), "--json") != c.args.end())
                    << r.out;
                break;
            case Listed:
                EXPECT_EQ(r.out.rfind("No kept generation beside ", 0), 0u) << r.out;
                EXPECT_EQ(r.err, "");
                break;
            case UsageError:
                EXPECT_EQ(r.out, "");
                // The first line with its line feed. If there is none, find gives npos, adding 1
                // wraps to 0 and the left side is empty, so the comparison fails as it should.
                EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.errorLine + "\n");
                // What follows the error line must be the full help text, taken from a second run
                // of the same program, so the test keeps no copy of it.
                EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), testing_support::Run({exe, "--help"}).out);
                break;
        }
    }
}

// Makes one test for each row of ArgumentGroups, with names such as
// PlainRun/Arguments.AreCheckedBeforeAnythingIsTouched/OptionValues.
INSTANTIATE_TEST_SUITE_P(PlainRun, Arguments, testing::ValuesIn(ArgumentGroups),
                         [](const testing::TestParamInfo<ArgumentGroup>& group) {
                             // Without this function GoogleTest would number the groups, and the
                             // names would shift whenever a group is put in between.
                             return std::string(group.param.name);
                         });

}  // namespace
