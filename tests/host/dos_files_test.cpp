/*
 * Runs the DOS-style file layer on real files, each test in a temporary directory of its own, so
 * no state passes between tests. Names typed the DOS way are resolved to names on disk, and
 * opening, reading and replacing report DOS error codes, with 0 for success. A record reader works
 * on a file that has been opened first. A replacement goes through Begin, Write and Commit, and
 * until Commit the old content stays in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "host/replacing_file.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteText;

// Each part of a path is matched on its own: an exact name wins, then a match in another case, and
// a part with no match stays as typed. Backslashes become slashes and doubled separators shrink to
// one.
TEST(DosPath, NamesAreFoundRegardlessOfCaseAndNewNamesKeptAsWritten) {
    TempDir dir;
    ::mkdir(dir.File("Bbs").c_str(), 0755);
    WriteText(dir.File("Bbs/messages.ra"), "x");
    WriteText(dir.File("Bbs/Config.Bbs"), "x");
    // This needs a file system that tells case apart. CONFIG.BBS sorts before Config.Bbs because
    // 'O' (4Fh) is below 'o' (6Fh), so config.bbs finds the former.
    WriteText(dir.File("Bbs/CONFIG.BBS"), "x");  // two matches: the first in byte order
    const struct {
        std::string typed, expected;
    } cases[] = {
        {dir.Path() + "\\BBS\\MESSAGES.RA", dir.Path() + "/Bbs/messages.ra"},
        {dir.Path() + "/bbs/Messages.Ra", dir.Path() + "/Bbs/messages.ra"},
        {dir.Path() + "\\bbs\\config.bbs", dir.Path() + "/Bbs/CONFIG.BBS"},
        {dir.Path() + "\\bbs\\Config.Bbs", dir.Path() + "/Bbs/Config.Bbs"},  // exists as written
        {dir.Path() + "\\BBS\\AREAS.BBS", dir.Path() + "/Bbs/AREAS.BBS"},    // new file: as written
        {dir.Path() + "\\NEWDIR\\X", dir.Path() + "/NEWDIR/X"},
        {dir.Path() + "//Bbs\\\\messages.ra", dir.Path() + "/Bbs/messages.ra"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::ResolveDosPath(c.typed), c.expected) << c.typed;
    // A leading backslash means the root directory, not the current one.
    EXPECT_EQ(host::ResolveDosPath("\\MESSAGES.RA"), "/MESSAGES.RA");
    EXPECT_EQ(host::ResolveDosPath("C:\\X"), "C:/X");  // no drive letters
}

TEST(DosFile, ExistingFilesOpenForReadingAndWritingOnly) {
    TempDir dir;
    WriteText(dir.File("rw"), "abc");
    WriteText(dir.File("ro"), "abc");
    ::chmod(dir.File("ro").c_str(), 0444);
    ::mkdir(dir.File("d").c_str(), 0755);
    WriteText(dir.File("plainfile"), "abc");
    // A missing last name gives file not found, while a path that runs through a regular file
    // gives path not found. A directory does exist, so opening it is denied instead.
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {dir.File("rw"), host::DosOk},
        {dir.File("RW"), host::DosOk},
        {dir.File("ro"), host::DosAccessDenied},  // even for root: no write bit
        {dir.File("d"), host::DosAccessDenied},
        {dir.File("missing"), host::DosFileNotFound},
        {dir.File("plainfile/x"), host::DosPathNotFound},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that no earlier open can affect the result.
        host::DosFile f;
        EXPECT_EQ(f.OpenExisting(c.path), c.expected) << c.path;
    }
}

TEST(RecordReader, ReadsWholeRecordsAndReportsAShortLastOne) {
    TempDir dir;
    const size_t size = 674;
    std::string data;
    // Each record is filled with one letter, so checking its first and last byte shows a reader
    // that has slipped; record 26 is 'a' again.
    for (int i = 0; i < 200; ++i)
        data += std::string(size, static_cast<char>('a' + i % 26));
    WriteText(dir.File("whole"), data);  // 134,800 bytes: crosses the reader's buffer
    // 1,358 bytes: two whole records and 10 bytes of a third.
    WriteText(dir.File("cut"), data.substr(0, size * 2 + 10));
    {
        host::DosFile f;
        ASSERT_EQ(f.OpenExisting(dir.File("whole")), 0);
        host::RecordReader reader(f, size);
        uint8_t record[674];
        int count = 0;
        // The end comes through atEnd with a return of 0, apart from read errors, so it must be
        // tested before the record's bytes are looked at.
        for (bool atEnd = false;;) {
            ASSERT_EQ(reader.Next(record, atEnd), 0);
            if (atEnd) break;
            ASSERT_EQ(record[0], 'a' + count % 26) << count;
            ASSERT_EQ(record[673], 'a' + count % 26) << count;
            ++count;
        }
        EXPECT_EQ(count, 200);
    }
    host::DosFile f;
    ASSERT_EQ(f.OpenExisting(dir.File("cut")), 0);
    host::RecordReader reader(f, size);
    uint8_t record[674];
    bool atEnd = false;
    EXPECT_EQ(reader.Next(record, atEnd), 0);
    EXPECT_EQ(reader.Next(record, atEnd), 0);
    // The 10 bytes left over are a read fault, not a quiet end of the file.
    EXPECT_EQ(reader.Next(record, atEnd), host::DosReadFault);
}

TEST(ReplacingFile, ReplacesWholeKeepingPermissionsAndLeavesNoTemporaryFile) {
    TempDir dir;
    WriteText(dir.File("OUT.BBS"), "old");
    ::chmod(dir.File("OUT.BBS").c_str(), 0640);
    host::ReplacingFile out;
    // Begun in lower case, the replacement must still land on the existing OUT.BBS; the directory
    // listing at the end would show a second file.
    ASSERT_EQ(out.Begin(dir.File("out.bbs")), 0);
    ASSERT_EQ(out.Write("new content", 11), 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("OUT.BBS")), "old");  // untouched until the commit
    ASSERT_EQ(out.Commit(), 0);
    EXPECT_EQ(testing_support::ReadText(dir.File("OUT.BBS")), "new content");
    struct stat st;
    ::stat(dir.File("OUT.BBS").c_str(), &st);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"OUT.BBS"});
}

TEST(ReplacingFile, RefusesReadOnlyTargetsAndMissingDirectoriesBeforeWriting) {
    TempDir dir;
    WriteText(dir.File("RO"), "old");
    ::chmod(dir.File("RO").c_str(), 0444);
    WriteText(dir.File("file"), "x");
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {dir.File("RO"), host::DosAccessDenied},
        {dir.Path(), host::DosAccessDenied},
        {dir.File("nodir/X"), host::DosPathNotFound},
        {dir.File("file/X"), host::DosPathNotFound},
    };
    for (const auto& c : cases) {
        host::ReplacingFile out;
        // The refusal must come from Begin itself, before any content is handed over.
        EXPECT_EQ(out.Begin(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(testing_support::ReadText(dir.File("RO")), "old");
    // Also shows that a refused Begin leaves no temporary file behind.
    EXPECT_EQ(testing_support::ListDir(dir.Path()), (std::vector<std::string>{"RO", "file"}));
}

TEST(ReplacingFile, AbandonedReplacementRemovesTheTemporaryFile) {
    TempDir dir;
    WriteText(dir.File("X"), "old");
    {
        // The object goes out of scope without Commit, and its destructor has to discard what was
        // written.
        host::ReplacingFile out;
        ASSERT_EQ(out.Begin(dir.File("X")), 0);
        ASSERT_EQ(out.Write("partial", 7), 0);
    }
    EXPECT_EQ(testing_support::ReadText(dir.File("X")), "old");
    EXPECT_EQ(testing_support::ListDir(dir.Path()), std::vector<std::string>{"X"});
}

}  // namespace
