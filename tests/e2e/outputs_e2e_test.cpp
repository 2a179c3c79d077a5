// The built keelswap over a generated IMAIL.AR and old files of all four outputs: every output
// checked against what this test computes from the raw bytes of its inputs; and the runs in
// which a file cannot be replaced, or stands on another file system.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/folder_records.h"
#include "support/test_support.h"

namespace {

using testing_support::ConfiguredCopy;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;
using Bytes = std::vector<uint8_t>;

// The sizes fit together: 194 bytes plus 60 entries of 8 fill an area of 674, 200 boards of 128
// bytes make the 25600 of MESSAGES.RA, and 1911 bytes followed by 200 records of 39 make the 9711
// of CONFIG.BBS.
constexpr size_t AreaSize = 674, RaRecord = 128, QbbsRecord = 39, QbbsTable = 1911, FolderRecord = 122;

// Low byte first whatever the host's byte order: 34h 12h gives 1234h.
unsigned Word(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Filler with values from 1 to 253, so never zero: a byte that a run cleared by mistake stands out
// from one it kept. Seed 1 begins 2, 9, 16.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + seed) % 253 + 1);
    return b;
}

// The access this test gives group g (1 to 26), kind k (0 read, 1 write, 2 sysop).
unsigned Level(int g, int k) {
    // Levels run from 1001 to 3026 and differ for every pair of group and kind, so a mixed-up
    // group or kind shows. All need two bytes, which also tests the byte order.
    return 1000 * static_cast<unsigned>(k + 1) + static_cast<unsigned>(g);
}
uint8_t Flag(int g, int k, int f) {
    // The largest value, for group 26, is 208 + 4 + 3 = 215, so the cast loses nothing.
    return static_cast<uint8_t>(g * 8 + k * 2 + f);
}

std::vector<std::string> Options(const std::string& dir) {
    std::vector<std::string> o = {"--configured",       "1",
                                  "--messages-ra",      "on",
                                  "--config-bbs",       "on",
                                  "--areas-bbs",        "on",
                                  "--folder-sys",       "on",
                                  "--imail-ar",         dir + "/IMAIL.AR",
                                  "--messages-ra-path", dir + "/MESSAGES.RA",
                                  "--config-bbs-path",  dir + "/CONFIG.BBS",
                                  "--areas-bbs-path",   dir + "/AREAS.BBS",
                                  "--folder-sys-path",  dir + "/FOLDER.SYS"};
    const char* kinds[] = {"read", "write", "sysop"};
    for (int g = 1; g <= 26; ++g) {
        for (int k = 0; k < 3; ++k) {
            // Group 1, kind 0 becomes "A:read=1001/8/9/10/11": the level, then its four flags.
            std::string v = std::string(1, static_cast<char>('A' + g - 1)) + ":" + kinds[k] + "=" +
                            std::to_string(Level(g, k));
            for (int f = 0; f < 4; ++f)
                v += "/" + std::to_string(Flag(g, k, f));
            o.insert(o.end(), {"--group", v});
        }
    }
    return o;
}

// A zero-ended text field up to its zero, at most limit bytes.
std::string UpToZero(const uint8_t* field, size_t size, size_t limit) {
    std::string s;
    // Both bounds are checked before the byte is read, so a field without a zero is not overrun.
    for (size_t i = 0; i < size && i < limit && field[i] != 0; ++i)
        s += static_cast<char>(field[i]);
    return s;
}

std::string Name(const uint8_t* area, size_t capacity) {
    std::string name;
    // The description fills bytes 21 to 81. Only when its first byte is zero is the name made from
    // the tag instead.
    if (area[21] != 0) {
        name = UpToZero(area + 21, 61, capacity);
    } else {
        const std::string tag = UpToZero(area, 21, 21);
        for (size_t i = 0; i < tag.size() && name.size() < capacity; ++i) {
            const char c = tag[i];
            // A letter is a capital at the start and after anything that is not a letter, judged
            // by the tag and not by the name built so far: FIDO.SYSOP gives Fido.Sysop.
            const bool wordStart = i == 0 || !std::isalpha(static_cast<unsigned char>(tag[i - 1]));
            name += static_cast<char>(wordStart ? std::toupper(c) : std::tolower(c));
        }
    }
    // Blanks go after the cut, because the cut itself can leave one at the end: "Sysops of Texas
    // chat" at 16 bytes ends in a blank and becomes 15 bytes long.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Writes a length byte and the text, with zeros up to the capacity so that nothing of a longer old
// text remains. The field takes capacity + 1 bytes; callers must cut the text to the capacity
// first, as nothing here does.
void PutCounted(uint8_t* at, const std::string& text, size_t capacity) {
    std::memset(at, 0, capacity + 1);
    at[0] = static_cast<uint8_t>(text.size());
    std::memcpy(at + 1, text.data(), text.size());
}

// Fills 18 bytes, six for each kind: the level with its low byte first, then four flags. For group
// 3, write level 2003 is stored as D3h 07h.
void PutAccess(uint8_t* at, int group) {
    for (int k = 0; k < 3; ++k) {
        const unsigned level = Level(group, k);
        at[6 * k] = static_cast<uint8_t>(level);
        at[6 * k + 1] = static_cast<uint8_t>(level >> 8);
        for (int f = 0; f < 4; ++f)
            at[6 * k + 2 + f] = Flag(group, k, f);
    }
}

// Together these writes cover all 128 bytes, so nothing of the old record survives for a board
// that an area names.
void PutRaBoard(uint8_t* b, const uint8_t* area) {
    PutCounted(b, Name(area, 40), 40);
    b[41] = 2;
    b[42] = 2;
    b[43] = 3;
    b[44] = area[186];
    b[45] = area[186];
    b[46] = area[187];
    b[47] = area[188];
    // The group letter becomes a number, A (65) giving 1. Level and Flag are meant for 1 to 26
    // only, so the sample areas must have groups A to Z.
    PutAccess(b + 48, area[83] - 64);
    PutCounted(b + 66, UpToZero(area + 84, 64, 60), 60);
    b[127] = 0;
}

// Covers all 39 bytes: 17 for the name, four fixed values and 18 of access.
void PutQbbsBoard(uint8_t* b, const uint8_t* area) {
    PutCounted(b, Name(area, 16), 16);
    b[17] = 3;
    b[18] = 2;
    b[19] = 1;
    b[20] = 0;
    PutAccess(b + 21, area[83] - 64);
}

// Leaves bytes 1 to 64 as they are. A slot that began as an old record therefore keeps them, while
// a new slot has zeros there.
void PutFolder(uint8_t* f, const uint8_t* area) {
    f[0] = 0;
    // A raw copy of 41 bytes, including whatever follows the text's zero. Without a description
    // the copy starts at the tag and runs on through its 21 bytes into the next field.
    std::memcpy(f + 65, area + 21, 41);
    if (f[65] == 0) std::memcpy(f + 65, area, 41);
    const uint8_t tail[] = {0, 0x06, 0, 0, 0x90, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x04, 0, 0, 0, area[82], 0};
    std::memcpy(f + 106, tail, sizeof tail);
}

// The board is padded to 5 columns and the tag to 21, so addresses start at column 26, counted
// from 0. Neither resize can cut text, since a board has at most three digits and a tag at most 21
// bytes.
std::string AreasLine(const uint8_t* area) {
    std::string line = area[82] == 0 ? "P" : std::to_string(area[82]);
    line.resize(5, ' ');
    line += UpToZero(area, 21, 21);
    line.resize(26, ' ');
    // The list ends at the first entry whose first word is zero. The count is tested first,
    // because a full list of 60 reaches the end of the record and has no such entry.
    for (int i = 0; i < 60 && Word(area + 194 + 8 * i) != 0; ++i) {
        const uint8_t* p = area + 194 + 8 * i;
        line += std::to_string(Word(p)) + ":" + std::to_string(Word(p + 2)) + "/" +
                std::to_string(Word(p + 4)) + "." + std::to_string(Word(p + 6)) + " ";
    }
    return line + "\r\n";
}

Bytes BoardFolder(unsigned board, const std::string& title, unsigned seed) {
    return testing_support::BoardFolderRecord(board, title, Pattern(FolderRecord, seed));
}

Bytes OtherFolder(const std::string& path, unsigned seed) {
    return testing_support::OtherFolderRecord(path, Pattern(FolderRecord, seed));
}

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(OutputsEndToEnd, AllFourOutputsOverAGeneratedBoard) {
    TempDir dir;
    // The options are stored in the copy itself, which is why the run below passes no arguments.
    const std::string exe = ConfiguredCopy(dir.Path(), Options(dir.Path()));
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 150, 7);
    const Bytes areas = ReadBytes(dir.File("IMAIL.AR"));
    // The loop below steps by whole records and would read past the end of a file with a partial
    // one.
    ASSERT_EQ(areas.size(), 150 * AreaSize);

    const Bytes oldRa = Pattern(25600, 1);
    const Bytes oldQbbs = Pattern(9711, 2);
    const std::vector<Bytes> others = {OtherFolder("C:\\FD\\NETMAIL", 3), OtherFolder("C:\\FD\\PRIVATE", 4)};
    const Bytes old180 = BoardFolder(180, "Old board 180", 5);
    const Bytes old5 = BoardFolder(5, "Old board 5", 6);
    const Bytes old999 = BoardFolder(999, "Old board 999", 7);
    WriteBytes(dir.File("MESSAGES.RA"), oldRa);
    WriteBytes(dir.File("CONFIG.BBS"), oldQbbs);
    // Board 180 stands before board 5 on purpose: the output must sort them, yet keep the other
    // records in their old order.
    WriteBytes(dir.File("FOLDER.SYS"), Join({others[0], old180, old5, old999, others[1]}));
    testing_support::WriteText(dir.File("AREAS.BBS"), "the old list\r\n");

    // What the outputs must hold, from the raw bytes of the inputs.
    Bytes ra(oldRa.begin(), oldRa.begin() + 25600);
    Bytes qbbs = oldQbbs;
    // Indexed by board number, with slot 0 for board 0. Old boards 180 and 5 start from their old
    // records; 999 has no slot and is kept with the others.
    std::vector<Bytes> slots(201, Bytes(FolderRecord, 0));
    slots[180] = old180;
    slots[5] = old5;
    std::string list = "\r\n; This AREAS.BBS was automatically created by KEELSWAP  by Brenvald \r\n";
    // Areas are taken in file order, so when two name the same board the later one overwrites the
    // earlier.
    for (size_t at = 0; at < areas.size(); at += AreaSize) {
        const uint8_t* area = areas.data() + at;
        const unsigned board = area[82];
        // Boards count from 1 but records from 0: board 1 is at offset 0. Board 0 and those above
        // 200 have no record in these two tables.
        if (board >= 1 && board <= 200) {
            PutRaBoard(ra.data() + RaRecord * (board - 1), area);
            PutQbbsBoard(qbbs.data() + QbbsTable + QbbsRecord * (board - 1), area);
        }
        if (board <= 200) PutFolder(slots[board].data(), area);
        // Every area gets its line, also one whose board is above 200.
        list += AreasLine(area);
    }
    std::vector<Bytes> folders = {others[0], old999, others[1]};
    for (const Bytes& slot : slots) {
        // Byte 65 starts the title, so a slot that no record filled is left out of the file.
        if (slot[65] != 0) folders.push_back(slot);
    }

    const auto r = testing_support::Run({exe}, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("MESSAGES.RA")), ra);
    EXPECT_EQ(ReadBytes(dir.File("CONFIG.BBS")), qbbs);
    EXPECT_EQ(ReadBytes(dir.File("FOLDER.SYS")), Join(folders));
    EXPECT_EQ(testing_support::ReadText(dir.File("AREAS.BBS")), list);
    // The full listing also proves that no temporary file was left behind.
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"AREAS.BBS", "CONFIG.BBS", "FOLDER.SYS",
                                                             "IMAIL.AR", "MESSAGES.RA", "keelswap"}));
    // The log: old files read in order, the list begun, the tables written in order.
    const std::string expectedStart =
        " \xE2\x96\xA0 Reading old areas from MESSAGES.RA \n"
        " \xE2\x96\xA0 Reading old areas from CONFIG.BBS \n"
        " \xE2\x96\xA0 Reading old areas from FOLDER.SYS \n"
        " \xE2\x96\xA0 Reading area configuration from IMAIL.AR\n"
        " \xE2\x96\xA0 Writing areas to " +
        dir.File("AREAS.BBS") + "\n";
    EXPECT_EQ(r.out.substr(0, expectedStart.size()), expectedStart);
    const std::string expectedEnd =
        " \xE2\x96\xA0 Writing NEW areas to MESSAGES.RA\n"
        " \xE2\x96\xA0 Writing NEW areas to CONFIG.BBS\n"
        " \xE2\x96\xA0 Writing NEW areas to FOLDER.SYS \n"
        " \xE2\x96\xA0 Finito!\n";
    // Without this check a short log would make the subtraction below wrap round and substr throw.
    ASSERT_GE(r.out.size(), expectedEnd.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expectedEnd.size()), expectedEnd);
}

TEST(OutputsEndToEnd, WriteCutShortByAFileSizeLimitLeavesTheOldFile) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
    TempDir dir;
    auto options = Options(dir.Path());
    // These follow the earlier "on" values, and the test relies on the later value winning, which
    // leaves MESSAGES.RA as the one output.
    options.insert(options.end(), {"--config-bbs", "off", "--areas-bbs", "off", "--folder-sys", "off"});
    const std::string exe = ConfiguredCopy(dir.Path(), options);
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 20);
    const Bytes oldRa = Pattern(25600, 9);
    WriteBytes(dir.File("MESSAGES.RA"), oldRa);
    const auto before = ListDir(dir.Path());
    // The signal of the limit at its default, as a shell leaves it: the program must not die
    // of it with a partial temporary file, but report the write.
    const auto previous = ::signal(SIGXFSZ, SIG_DFL);
    // The limit of 10000 bytes lies below the 25600 that MESSAGES.RA needs, so the write fails
    // partway. The child inherits the signal's disposition, which is put back afterwards because
    // it belongs to the whole test process.
    const auto r = testing_support::Run({"/usr/bin/prlimit", "--fsize=10000", exe}, dir.Path());
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err, "Runtime error 101 at SaveMessagesRa.\nkeelswap: cannot write " +
                         dir.File("MESSAGES.RA") + ": the file-size limit is reached\n");
    EXPECT_EQ(ReadBytes(dir.File("MESSAGES.RA")), oldRa);
    EXPECT_EQ(ListDir(dir.Path()), before);
}

// A directory on the file system of /dev/shm, removed at the end.
class ShmDir {
  public:
    ShmDir() {
        // mkdtemp writes the final name into this buffer, so it must be a writable array. On
        // failure the path stays empty, which the test takes as a reason to skip.
        char pattern[] = "/dev/shm/keelswap-test-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~ShmDir() {
        // The error code form keeps remove_all from reporting a failure by an exception, which
        // must not leave a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A rename cannot cross file systems, so a replacement built in the current directory could not
// simply be moved over this FOLDER.SYS.
TEST(OutputsEndToEnd, FolderSysOnAnotherFileSystemThanTheCurrentDirectory) {
    TempDir dir;
    ShmDir shm;
    struct stat here, there;
    // The order matters: the device numbers are compared only after both stat calls have filled
    // them in.
    if (shm.Path().empty() || ::stat(dir.Path().c_str(), &here) != 0 ||
        ::stat(shm.Path().c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system next to the temporary directory";
    }
    const std::string folderSys = shm.Path() + "/FOLDER.SYS";
    const std::string exe =
        ConfiguredCopy(dir.Path(), {"--configured", "1", "--messages-ra", "off", "--config-bbs", "off",
                                    "--areas-bbs", "off", "--folder-sys", "on", "--imail-ar",
                                    dir.File("IMAIL.AR"), "--folder-sys-path", folderSys});
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 1);
    const Bytes other = OtherFolder("C:\\FD\\NETMAIL", 1);
    WriteBytes(folderSys, other);
    // A stray FOLDER.TMP in the current directory is none of the program's business.
    testing_support::WriteText(dir.File("FOLDER.TMP"), "someone else's");
    const auto r = testing_support::Run({exe}, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes areas = ReadBytes(dir.File("IMAIL.AR"));
    // No old record exists for this board, so the expected folder starts from zeros, and it
    // follows the record already in the file.
    Bytes folder(FolderRecord, 0);
    PutFolder(folder.data(), areas.data());
    EXPECT_EQ(ReadBytes(folderSys), Join({other, folder}));
    EXPECT_EQ(ListDir(shm.Path()), std::vector<std::string>{"FOLDER.SYS"});
    EXPECT_EQ(testing_support::ReadText(dir.File("FOLDER.TMP")), "someone else's");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"FOLDER.TMP", "IMAIL.AR", "keelswap"}));
}

}  // namespace
