// SPDX-License-Identifier: MIT
// IMAIL.AR in its three layouts: one table of areas read in each layout that can hold them,
// with every output's bytes; the layout told by IMAIL.CF or by the records, where sizes meet
// too; the refusals; and the 674-byte files of the early IMAILs read as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "convert/area_warnings.h"
#include "convert/output_run.h"
#include "host/files/file_failure.h"
#include "host/system/system_calls.h"
#include "support/imail_fixtures.h"

namespace {

using convert::ImailLayout;
using output_test::OutputRun;
using output_test::Pattern;
using testing_support::FixtureArea;
using testing_support::FixtureLink;
using testing_support::ImailAr;
using testing_support::ImailCf;
using testing_support::ImailCfFor;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::WriteBytes;
namespace fx = testing_support;

constexpr unsigned AllOutputs =
    output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys | output_test::AreasBbs;
constexpr size_t RaRecord = 128, QbbsRecord = 39, QbbsBoards = 1911, FolderRecord = 122;
const std::string Head = "\r\n; This AREAS.BBS was automatically created by KEELSWAP  by Brenvald \r\n";
const ImailLayout Every[] = {ImailLayout::Record674, ImailLayout::Revision4, ImailLayout::Revision5};
const ImailLayout Later[] = {ImailLayout::Revision4, ImailLayout::Revision5};

const char* Name(ImailLayout layout) {
    return convert::InfoOf(layout).name;
}

std::string Blanks(size_t n) {
    return std::string(n, ' ');
}

// "zone:net/node.point " for each link.
std::string LinkText(const std::vector<FixtureLink>& links) {
    std::string text;
    for (const FixtureLink& l : links)
        text += std::to_string(l.zone) + ":" + std::to_string(l.net) + "/" + std::to_string(l.node) + "." +
                std::to_string(l.point) + " ";
    return text;
}

std::vector<FixtureLink> Links(int from, int count) {
    std::vector<FixtureLink> links;
    for (int i = 0; i < count; ++i)
        links.push_back({2, 250, static_cast<uint16_t>(from + i), 0});
    return links;
}

// The area every run of the table holds after the one under test, on board 150.
FixtureArea Companion() {
    FixtureArea a;
    a.tag = "COMPANION";
    a.description = "The companion";
    a.board = 150;
    a.links = {{1, 1, 1, 1}};
    return a;
}
const std::string CompanionLine = "150  COMPANION            1:1/1.1 ";

// An old FOLDER.SYS: one of the operator's folders, then a board folder of board 7.
std::vector<uint8_t> OldFolders() {
    std::vector<uint8_t> own = Pattern(FolderRecord, 3), board7 = Pattern(FolderRecord, 9);
    own[0] = 'C';
    board7[0] = 0;
    board7[120] = 7;
    board7[121] = 0;
    own.insert(own.end(), board7.begin(), board7.end());
    return own;
}

// The board numbers of the board folders of a FOLDER.SYS, in file order, after its first
// record (the operator's, checked to come first).
std::vector<int> FolderBoards(const std::vector<uint8_t>& file) {
    std::vector<int> boards;
    EXPECT_GE(file.size(), FolderRecord);
    EXPECT_EQ(file.size() % FolderRecord, 0u);
    if (file.size() < FolderRecord) return boards;
    EXPECT_EQ(file[0], 'C');
    for (size_t at = FolderRecord; at + FolderRecord <= file.size(); at += FolderRecord) {
        EXPECT_EQ(file[at], 0);
        boards.push_back(file[at + 120] | file[at + 121] << 8);
    }
    return boards;
}

std::string CountedText(const std::vector<uint8_t>& bytes, size_t at) {
    return std::string(bytes.begin() + static_cast<long>(at) + 1,
                       bytes.begin() + static_cast<long>(at) + 1 + bytes[at]);
}

struct Expected {
    int board;         // the MESSAGES.RA and CONFIG.BBS board filled; 0 none
    int slot;          // the folder slot filled; -1 none
    uint8_t raType;    // MESSAGES.RA's type of that board
    std::string line;  // its AREAS.BBS line without the line end; empty: none
    bool skipped = false;
};

TEST(ImailLayouts, TableOfAreasGivesEveryOutputInEachLayout) {
    FixtureArea base;
    base.tag = "FIDO.SYSOP";
    base.description = "Sysops of the net, and their long talk";
    base.origin = "The origin of it";
    base.group = 'B';
    base.keepDays = 30;
    base.keepMessages = 500;
    base.links = {{1, 2, 3, 0}};
    const auto with = [&](const std::function<void(FixtureArea&)>& change) {
        FixtureArea a = base;
        change(a);
        return a;
    };
    const auto type = [](uint8_t baseType, const std::string& path = "") {
        return [=](FixtureArea& a) {
            a.baseType = baseType;
            a.path = path;
        };
    };
    const std::string sysop = "FIDO.SYSOP" + Blanks(11) + "1:2/3.0 ";
    const std::string tag50(50, 'T');
    std::vector<FixtureLink> split = Links(1, 100);
    split.push_back({0, 9, 9, 9});
    const std::vector<FixtureLink> after = Links(500, 99);
    split.insert(split.end(), after.begin(), after.end());
    std::vector<FixtureLink> split60 = Links(1, 30);
    split60.push_back({0, 9, 9, 9});
    const std::vector<FixtureLink> after60 = Links(500, 29);
    split60.insert(split60.end(), after60.begin(), after60.end());
    const std::vector<FixtureLink> denied = {{1, 2, 3, 0}, {1, 2, 4, 0, 0x08}, {1, 2, 5, 0, 0x01}};

    const struct Case {
        const char* what;
        std::vector<ImailLayout> layouts;
        FixtureArea area;
        Expected expected;
    } cases[] = {
        {"Hudson board 1", {Every, Every + 3}, base, {1, 1, 2, "1    " + sysop}},
        {"Hudson board 200",
         {Every, Every + 3},
         with([](FixtureArea& a) { a.board = 200; }),
         {200, 200, 2, "200  " + sysop}},
        {"674-byte board 0: folder slot 0 and P",
         {ImailLayout::Record674},
         with([](FixtureArea& a) { a.board = 0; }),
         {0, 0, 2, "P    " + sysop}},
        {"Hudson board 0: nothing",
         {Later, Later + 2},
         with([](FixtureArea& a) { a.board = 0; }),
         {0, -1, 0, ""}},
        {"674-byte board 201: AREAS.BBS only",
         {ImailLayout::Record674},
         with([](FixtureArea& a) { a.board = 201; }),
         {0, -1, 2, "201  " + sysop}},
        {"Hudson board 201: nothing",
         {Later, Later + 2},
         with([](FixtureArea& a) { a.board = 201; }),
         {0, -1, 0, ""}},
        {"*.MSG",
         {Later, Later + 2},
         with(type(fx::MsgBase | fx::Echomail, "C:\\MSG\\NET")),
         {0, -1, 0, "C:\\MSG\\NET " + sysop}},
        {"Squish",
         {Later, Later + 2},
         with(type(fx::SquishBase | fx::Echomail, "D:\\SQ\\ECHO")),
         {0, -1, 0, "$D:\\SQ\\ECHO " + sysop}},
        {"JAM",
         {Later, Later + 2},
         with(type(fx::JamBase | fx::Echomail, "J:\\JAM\\BASE")),
         {0, -1, 0, "!J:\\JAM\\BASE " + sysop}},
        {"passthrough",
         {Later, Later + 2},
         with(type(fx::Passthrough | fx::Echomail)),
         {0, -1, 0, "P    " + sysop}},
        {"local Hudson area: its board, type 0, no line",
         {Later, Later + 2},
         with([&](FixtureArea& a) { type(fx::HudsonBase | fx::Local)(a), a.board = 3; }),
         {3, 3, 0, ""}},
        {"netmail Hudson area: type 1, no line",
         {Later, Later + 2},
         with([&](FixtureArea& a) { type(fx::HudsonBase | fx::Netmail)(a), a.board = 4; }),
         {4, 4, 1, ""}},
        {"local *.MSG area: nothing",
         {Later, Later + 2},
         with(type(fx::MsgBase | fx::Local, "C:\\L")),
         {0, -1, 0, ""}},
        {"inactive",
         {Later, Later + 2},
         with([](FixtureArea& a) { a.active = false; }),
         {0, -1, 0, "", true}},
        {"deleted", {Later, Later + 2}, with([](FixtureArea& a) { a.deleted = true; }), {0, -1, 0, "", true}},
        {"51-byte tag, written whole",
         {Later, Later + 2},
         with([&](FixtureArea& a) { a.tag = tag50, a.board = 5; }),
         {5, 5, 2, "5    " + tag50 + " 1:2/3.0 "}},
        {"base path of 4",
         {Later, Later + 2},
         with(type(fx::MsgBase | fx::Echomail, "ABCD")),
         {0, -1, 0, "ABCD " + sysop}},
        {"base path of 5",
         {Later, Later + 2},
         with(type(fx::MsgBase | fx::Echomail, "ABCDE")),
         {0, -1, 0, "ABCDE " + sysop}},
        {"base path of 6",
         {Later, Later + 2},
         with(type(fx::MsgBase | fx::Echomail, "ABCDEF")),
         {0, -1, 0, "ABCDEF " + sysop}},
        {"Squish base of 4",
         {Later, Later + 2},
         with(type(fx::SquishBase | fx::Echomail, "ABC")),
         {0, -1, 0, "$ABC " + sysop}},
        {"200 links, a zero zone after 100",
         {Later, Later + 2},
         with([&](FixtureArea& a) { a.links = split; }),
         {1, 1, 2, "1    FIDO.SYSOP           " + LinkText(Links(1, 100))}},
        {"200 links, none zero",
         {Later, Later + 2},
         with([&](FixtureArea& a) { a.links = Links(1, 200); }),
         {1, 1, 2, "1    FIDO.SYSOP           " + LinkText(Links(1, 200))}},
        {"60 links, a zero zone after 30",
         {ImailLayout::Record674},
         with([&](FixtureArea& a) { a.links = split60; }),
         {1, 1, 2, "1    FIDO.SYSOP           " + LinkText(Links(1, 30))}},
        {"a denied link left out",
         {ImailLayout::Revision5},
         with([&](FixtureArea& a) { a.links = denied; }),
         {1, 1, 2, "1    FIDO.SYSOP           1:2/3.0 1:2/5.0 "}},
        {"revision 4 has no denied links",
         {ImailLayout::Revision4},
         with([&](FixtureArea& a) { a.links = denied; }),
         {1, 1, 2, "1    FIDO.SYSOP           1:2/3.0 1:2/4.0 1:2/5.0 "}},
    };
    for (const Case& c : cases) {
        for (ImailLayout layout : c.layouts) {
            SCOPED_TRACE(std::string(c.what) + ", layout " + Name(layout));
            const Expected& e = c.expected;
            OutputRun run(AllOutputs);
            WriteBytes(run.File("IMAIL.AR"), ImailAr(layout, {c.area, Companion()}));
            const std::vector<uint8_t> oldRa = Pattern(25600, 1), oldQbbs = Pattern(9711, 2);
            WriteBytes(run.File("MESSAGES.RA"), oldRa);
            WriteBytes(run.File("CONFIG.BBS"), oldQbbs);
            WriteBytes(run.File("FOLDER.SYS"), OldFolders());
            ASSERT_EQ(run.Run(), 0) << run.detail;

            const std::vector<uint8_t> ra = ReadBytes(run.File("MESSAGES.RA"));
            const std::vector<uint8_t> qbbs = ReadBytes(run.File("CONFIG.BBS"));
            ASSERT_EQ(ra.size(), 25600u);
            ASSERT_EQ(qbbs.size(), 9711u);
            for (int n = 1; n <= 200; ++n) {
                const size_t r = RaRecord * (n - 1), q = QbbsBoards + QbbsRecord * (n - 1);
                if (n == e.board) {
                    EXPECT_EQ(CountedText(ra, r), "Sysops of the net, and their long talk");
                    EXPECT_EQ(ra[r + 41], e.raType);
                    EXPECT_EQ(ra[r + 44], 30);
                    EXPECT_EQ(ra[r + 45], 30);
                    EXPECT_EQ(ra[r + 46] | ra[r + 47] << 8, 500);
                    EXPECT_EQ(ra[r + 48] | ra[r + 49] << 8, 200);  // group B's read level
                    EXPECT_EQ(CountedText(ra, r + 66), "The origin of it");
                    EXPECT_EQ(ra[r + 127], 0);
                    EXPECT_EQ(CountedText(qbbs, q), "Sysops of the ne");
                    EXPECT_EQ(qbbs[q + 17], 3);  // as the 674-byte layout writes it
                } else if (n == 150) {
                    EXPECT_EQ(CountedText(ra, r), "The companion");
                } else {
                    EXPECT_TRUE(std::equal(ra.begin() + static_cast<long>(r),
                                           ra.begin() + static_cast<long>(r + RaRecord),
                                           oldRa.begin() + static_cast<long>(r)))
                        << "board " << n;
                    EXPECT_TRUE(std::equal(qbbs.begin() + static_cast<long>(q),
                                           qbbs.begin() + static_cast<long>(q + QbbsRecord),
                                           oldQbbs.begin() + static_cast<long>(q)))
                        << "board " << n;
                }
            }
            std::set<int> slots = {7, 150};
            if (e.slot >= 0) slots.insert(e.slot);
            const std::vector<uint8_t> folders = ReadBytes(run.File("FOLDER.SYS"));
            EXPECT_EQ(FolderBoards(folders), std::vector<int>(slots.begin(), slots.end()));
            // The area's folder: its title the description's first 41 bytes, an echomail board.
            for (size_t at = FolderRecord; e.slot >= 0 && at + FolderRecord <= folders.size();
                 at += FolderRecord) {
                if ((folders[at + 120] | folders[at + 121] << 8) != e.slot) continue;
                std::string title(41, '\0');
                std::memcpy(title.data(), c.area.description.data(),
                            std::min<size_t>(41, c.area.description.size()));
                EXPECT_EQ(std::string(folders.begin() + static_cast<long>(at) + 65,
                                      folders.begin() + static_cast<long>(at) + 106),
                          title);
                EXPECT_EQ(
                    std::vector<uint8_t>(folders.begin() + static_cast<long>(at) + 106,
                                         folders.begin() + static_cast<long>(at) + 120),
                    (std::vector<uint8_t>{0, 0x06, 0, 0, 0x90, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x04, 0, 0, 0}));
            }
            EXPECT_EQ(ReadText(run.File("AREAS.BBS")),
                      Head + (e.line.empty() ? "" : e.line + "\r\n") + CompanionLine + "\r\n");
            // The log: the layout's line after the heading for the later layouts, the skipped area
            // counted, and no line of it as processed.
            ASSERT_GE(run.log.size(), 2u);
            const bool named = std::find(run.log.begin(), run.log.end(),
                                         std::string(" \xFE IMAIL.AR: ") +
                                             convert::InfoOf(layout).longName) != run.log.end();
            EXPECT_EQ(named, layout != ImailLayout::Record674);
            const bool counted = std::find(run.log.begin(), run.log.end(),
                                           " \xFE 1 area skipped: inactive or deleted") != run.log.end();
            EXPECT_EQ(counted, e.skipped);
            size_t processed = 0;
            for (const std::string& line : run.log)
                processed += line.rfind(" \xFE Processing ", 0) == 0;
            EXPECT_EQ(processed, e.skipped ? 1u : 2u);
        }
    }
}

// n Hudson echomail areas "AREA.i" on boards 1 + i % 200, with a link or two.
std::vector<FixtureArea> NumberedAreas(int n) {
    std::vector<FixtureArea> areas;
    for (int i = 0; i < n; ++i) {
        FixtureArea a;
        a.tag = "AREA." + std::to_string(i);
        a.description = "Area number " + std::to_string(i);
        a.board = static_cast<uint8_t>(1 + i % 200);
        a.links = Links(i, 1 + i % 2);
        areas.push_back(a);
    }
    return areas;
}

std::string NumberedAreasBbs(const std::vector<FixtureArea>& areas) {
    std::string text = Head;
    for (const FixtureArea& a : areas) {
        const std::string board = std::to_string(a.board);
        text +=
            board + Blanks(5 - board.size()) + a.tag + Blanks(21 - a.tag.size()) + LinkText(a.links) + "\r\n";
    }
    return text;
}

// Sizes that two layouts divide: read as the layout they have, with IMAIL.CF or by the
// records, never as the other.
TEST(ImailLayouts, SizesThatLayoutsShareAreReadInTheirOwnLayout) {
    const struct {
        ImailLayout layout;
        int areas;
        size_t size;
    } cases[] = {
        {ImailLayout::Revision4, 337, 739378},    // also 1,097 of 674 bytes
        {ImailLayout::Revision5, 337, 750836},    // also 1,114 of 674 bytes
        {ImailLayout::Revision4, 1114, 2444116},  // also 1,097 of revision 5
        {ImailLayout::Revision5, 1097, 2444116},  // also 1,114 of revision 4
    };
    for (const auto& c : cases) {
        for (bool withCf : {true, false}) {
            SCOPED_TRACE(std::string(Name(c.layout)) + " of " + std::to_string(c.areas) + " areas, " +
                         (withCf ? "with" : "without") + " IMAIL.CF");
            OutputRun run(output_test::AreasBbs | output_test::MessagesRa);
            const std::vector<FixtureArea> areas = NumberedAreas(c.areas);
            const std::vector<uint8_t> file = ImailAr(c.layout, areas);
            ASSERT_EQ(file.size(), c.size);
            WriteBytes(run.File("IMAIL.AR"), file);
            if (withCf) WriteBytes(run.File("imail.cf"), ImailCfFor(c.layout));
            ASSERT_EQ(run.Run(), 0) << run.detail;
            EXPECT_EQ(ReadText(run.File("AREAS.BBS")), NumberedAreasBbs(areas));
            const std::vector<uint8_t> ra = ReadBytes(run.File("MESSAGES.RA"));
            for (int board = 1; board <= 200; ++board) {
                // The last area of each board wins it.
                int last = board - 1;
                while (last + 200 < c.areas)
                    last += 200;
                EXPECT_EQ(CountedText(ra, RaRecord * (board - 1)), "Area number " + std::to_string(last));
            }
        }
    }
}

// Passes every call on, and replaces IMAIL.CF at the first read of IMAIL.AR, which is the
// pass's.
class ReplaceCfAtFirstRead : public host::SystemCalls {
  public:
    explicit ReplaceCfAtFirstRead(std::string dir) : dir_(std::move(dir)) { host::UseSystemCalls(this); }
    ~ReplaceCfAtFirstRead() override { host::UseSystemCalls(nullptr); }
    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
        if (std::string(name) == "IMAIL.AR") ar_ = fd;
        return fd;
    }
    ssize_t Read(int fd, void* data, size_t size) override {
        if (fd == ar_ && !replaced_) {
            replaced_ = true;
            WriteBytes(dir_ + "/NEW.CF", ImailCf(1, 60, 4));
            EXPECT_EQ(::rename((dir_ + "/NEW.CF").c_str(), (dir_ + "/IMAIL.CF").c_str()), 0);
        }
        return SystemCalls::Read(fd, data, size);
    }
    bool Replaced() const { return replaced_; }

  private:
    std::string dir_;
    int ar_ = -1;
    bool replaced_ = false;
};

// What cannot be read is refused before anything is written: the old files stay, and no
// file is added.
TEST(ImailLayouts, RefusalsWriteNothing) {
    std::vector<uint8_t> garbage(739378, 0xFF);
    const struct Case {
        const char* what;
        std::vector<uint8_t> ar;
        std::vector<uint8_t> cf;  // none when empty
        std::string format;
        int code;
        std::string detail;  // what it says, or a part of it
        std::function<void(const std::string& cf)> prepare = nullptr;
    } cases[] = {
        {"IMAIL.CF of revision 6", ImailAr(ImailLayout::Revision5, NumberedAreas(3)), ImailCf(1, 85, 6, 1),
         "", 65,
         "IMAIL.CF gives IMAIL 1.85, structure revision 6.1: this program knows IMAIL.AR's layouts of "
         "revisions 4 "
         "and 5 and the 674-byte one before them; nothing written"},
        {"IMAIL.CF of revision 6 under --imail-format 1.70",
         ImailAr(ImailLayout::Revision5, NumberedAreas(3)), ImailCf(1, 85, 6), "1.70", 65,
         "gives IMAIL 1.85, structure revision 6.0"},
        {"IMAIL.CF of major version 2", ImailAr(ImailLayout::Revision5, NumberedAreas(3)), ImailCf(2, 0, 5),
         "", 65, "gives IMAIL 2.00, structure revision 5.0"},
        {"IMAIL.CF of 3 bytes", ImailAr(ImailLayout::Revision4, NumberedAreas(3)), ImailCf(1, 60, 4, 0, 3),
         "", 65,
         "IMAIL.CF is 3 bytes long, too short to give IMAIL's version: the layout of IMAIL.AR cannot be "
         "told; "
         "nothing written"},
        {"no layout's records in a size that two divide",
         garbage,
         {},
         "",
         65,
         "the size of IMAIL.AR, 739,378 bytes, is a whole number of 674-byte records and IMAIL 1.60 "
         "(structure "
         "revision 4, 2,194-byte records), and its records look like none of them; an IMAIL.CF beside it, or "
         "--imail-format, tells its layout; nothing written"},
        {"a later layout's size whose records are none of its",
         std::vector<uint8_t>(2228 * 3, 0xFF),
         {},
         "",
         65,
         "is a whole number of IMAIL 1.70 to 1.80 (structure revision 5, 2,228-byte records), but its "
         "records do "
         "not look like them"},
        {"--imail-format 1.60 for records of revision 5",
         ImailAr(ImailLayout::Revision5, NumberedAreas(1097)),
         {},
         "1.60",
         65,
         "the records of IMAIL.AR do not look like those of IMAIL 1.60 (structure revision 4, 2,194-byte "
         "records), "
         "which --imail-format gives; nothing written"},
        {"IMAIL.CF of revision 3 over records of revision 4",
         ImailAr(ImailLayout::Revision4, NumberedAreas(337)), ImailCfFor(ImailLayout::Record674), "", 65,
         "(IMAIL 1.50, structure revision 3.0) gives IMAIL.AR 674-byte records, but its records look like "
         "those of "
         "IMAIL 1.60 (structure revision 4, 2,194-byte records); nothing written"},
        {"IMAIL.CF of revision 3 over records of revision 5 that 674 does not divide",
         ImailAr(ImailLayout::Revision5, NumberedAreas(3)), ImailCfFor(ImailLayout::Record674), "", 65,
         "gives IMAIL.AR 674-byte records, but its records look like those of IMAIL 1.70 to 1.80"},
        {"--imail-format 674 over records of revision 4",
         ImailAr(ImailLayout::Revision4, NumberedAreas(337)),
         {},
         "674",
         65,
         "--imail-format gives IMAIL.AR 674-byte records, but its records look like those of IMAIL 1.60"},
        {"every area inactive", ImailAr(ImailLayout::Revision4, {[] {
                                            FixtureArea a;
                                            a.tag = "GONE";
                                            a.active = false;
                                            return a;
                                        }()}),
         ImailCfFor(ImailLayout::Revision4), "", 66, "IMAIL.AR holds no active areas; nothing written"},
        {"IMAIL.CF others may write", ImailAr(ImailLayout::Revision4, NumberedAreas(3)),
         ImailCfFor(ImailLayout::Revision4), "", 5, "IMAIL.CF: others may write it",
         [](const std::string& cf) { ASSERT_EQ(::chmod(cf.c_str(), 0646), 0); }},
        {"IMAIL.CF of two links", ImailAr(ImailLayout::Revision4, NumberedAreas(3)),
         ImailCfFor(ImailLayout::Revision4), "", 5, "IMAIL.CF: it has 2 hard links; one is wanted",
         [](const std::string& cf) { ASSERT_EQ(::link(cf.c_str(), (cf + ".2").c_str()), 0); }},
        {"twin names of IMAIL.CF", ImailAr(ImailLayout::Revision4, NumberedAreas(3)),
         ImailCfFor(ImailLayout::Revision4), "", 5,
         "holds more than one name for IMAIL.CF (IMAIL.CF, imail.cf)",
         [](const std::string& cf) {
             WriteBytes(cf.substr(0, cf.size() - 8) + "imail.cf", ImailCf(1, 75, 5));
         }},
        {"IMAIL.CF a FIFO",
         ImailAr(ImailLayout::Revision4, NumberedAreas(3)),
         {},
         "",
         5,
         "not a regular file: ",
         [](const std::string& cf) { ASSERT_EQ(::mkfifo(cf.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputRun run(AllOutputs);
        run.imailFormat = c.format;
        WriteBytes(run.File("IMAIL.AR"), c.ar);
        const std::string cf = run.File("IMAIL.CF");
        if (!c.cf.empty()) WriteBytes(cf, c.cf);
        if (c.prepare) c.prepare(cf);
        const std::vector<uint8_t> oldRa = Pattern(25600, 1);
        WriteBytes(run.File("MESSAGES.RA"), oldRa);
        testing_support::WriteText(run.File("AREAS.BBS"), "old\r\n");
        const std::vector<std::string> before = ListDir(run.Dir());
        EXPECT_EQ(run.Run(), c.code);
        EXPECT_NE(run.detail.find(c.detail), std::string::npos) << run.detail;
        EXPECT_EQ(ReadBytes(run.File("MESSAGES.RA")), oldRa);
        EXPECT_EQ(ReadText(run.File("AREAS.BBS")), "old\r\n");
        EXPECT_EQ(ListDir(run.Dir()), before);
    }
}

TEST(ImailLayouts, AnotherUsersImailCfIsRefusedAndTheImailArOwnersTaken) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root to give files away";
    for (bool arOwnersToo : {false, true}) {
        SCOPED_TRACE(arOwnersToo ? "IMAIL.AR of the same user" : "IMAIL.AR of the run's user");
        OutputRun run(output_test::AreasBbs);
        WriteBytes(run.File("IMAIL.AR"), ImailAr(ImailLayout::Revision4, NumberedAreas(3)));
        WriteBytes(run.File("IMAIL.CF"), ImailCfFor(ImailLayout::Revision4));
        ASSERT_EQ(::chown(run.File("IMAIL.CF").c_str(), 65534, 65534), 0);
        if (arOwnersToo) {
            ASSERT_EQ(::chown(run.File("IMAIL.AR").c_str(), 65534, 65534), 0);
        }
        EXPECT_EQ(run.Run(), arOwnersToo ? 0 : 5) << run.detail;
        if (!arOwnersToo) {
            EXPECT_NE(run.detail.find(
                          "IMAIL.CF: it belongs to nobody (uid 65534), neither the run's user, root nor "
                          "the owner of "),
                      std::string::npos)
                << run.detail;
            EXPECT_FALSE(testing_support::PathExists(run.File("AREAS.BBS")));
        }
    }
}

// IMAIL.CF lies beside IMAIL.AR's final file: where IMAIL.AR is a link, in the directory the
// link leads to, not beside the link.
TEST(ImailLayouts, ImailCfIsLookedForBesideTheFileALinkLeadsTo) {
    for (bool besideTheLink : {true, false}) {
        SCOPED_TRACE(besideTheLink ? "IMAIL.CF beside the link" : "IMAIL.CF beside the file");
        OutputRun run(output_test::AreasBbs);
        const std::string real = run.File("real");
        ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
        WriteBytes(real + "/IMAIL.AR", ImailAr(ImailLayout::Revision4, NumberedAreas(3)));
        ASSERT_EQ(::symlink("real/IMAIL.AR", run.File("IMAIL.AR").c_str()), 0);
        WriteBytes(besideTheLink ? run.File("IMAIL.CF") : real + "/IMAIL.CF", ImailCf(1, 85, 6));
        EXPECT_EQ(run.Run(), besideTheLink ? 0 : 65) << run.detail;
    }
}

// A link that another user plants at IMAIL.CF, to a file of the run's, is not followed.
TEST(ImailLayouts, AnotherUsersLinkAtImailCfIsRefused) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root to give files away";
    OutputRun run(output_test::AreasBbs);
    WriteBytes(run.File("IMAIL.AR"), ImailAr(ImailLayout::Revision4, NumberedAreas(3)));
    WriteBytes(run.File("ROOTS.CF"), ImailCfFor(ImailLayout::Revision4));
    ASSERT_EQ(::symlink("ROOTS.CF", run.File("IMAIL.CF").c_str()), 0);
    ASSERT_EQ(::lchown(run.File("IMAIL.CF").c_str(), 65534, 65534), 0);
    EXPECT_EQ(run.Run(), 5);
    EXPECT_NE(run.detail.find("the symbolic link " + host::ShownPath(run.File("IMAIL.CF")) + " of nobody"),
              std::string::npos)
        << run.detail;
    EXPECT_FALSE(testing_support::PathExists(run.File("AREAS.BBS")));
}

TEST(ImailLayouts, AnImailCfReplacedDuringTheReadStopsWith75) {
    OutputRun run(output_test::AreasBbs | output_test::MessagesRa);
    WriteBytes(run.File("IMAIL.AR"), ImailAr(ImailLayout::Revision4, NumberedAreas(5)));
    WriteBytes(run.File("IMAIL.CF"), ImailCfFor(ImailLayout::Revision4));
    int code = -1;
    {
        ReplaceCfAtFirstRead stub(run.Dir());
        code = run.Run();
        EXPECT_TRUE(stub.Replaced());
    }
    EXPECT_EQ(code, 75);
    EXPECT_EQ(run.detail, "IMAIL.CF changed while IMAIL.AR was read; nothing written; run again");
    EXPECT_EQ(ListDir(run.Dir()), (std::vector<std::string>{"IMAIL.AR", "IMAIL.CF"}));
}

// The files of the early IMAILs: odd group bytes, empty tags and a partial last record give
// the same outputs, log and end with an IMAIL.CF of revision 3 as without one.
TEST(ImailLayouts, The674ByteFilesReadAsEverBesideAnImailCfOfRevision3) {
    std::vector<uint8_t> file;
    {
        testing_support::TempDir dir;
        testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 40, 4242);
        file = ReadBytes(dir.File("IMAIL.AR"));
    }
    file[0] = 0;             // an empty tag in the first record
    file[674 * 39] = 0;      // and in the last
    file[674 * 2 + 83] = 7;  // a group byte outside A to Z
    for (bool partial : {false, true}) {
        std::vector<uint8_t> input = file;
        if (partial) input.resize(input.size() - 300);
        struct Seen {
            int code;
            std::vector<std::string> log;
            std::vector<uint8_t> ra, qbbs, folders, areas;
            std::vector<std::string> warnings;
        };
        std::vector<Seen> seen;
        for (bool withCf : {false, true}) {
            SCOPED_TRACE(std::string(partial ? "partial last record, " : "") + (withCf ? "with" : "without") +
                         " IMAIL.CF");
            OutputRun run(AllOutputs);
            WriteBytes(run.File("IMAIL.AR"), input);
            if (withCf) WriteBytes(run.File("IMAIL.CF"), ImailCfFor(ImailLayout::Record674));
            WriteBytes(run.File("FOLDER.SYS"), OldFolders());
            const int code = run.Run();
            EXPECT_EQ(code, partial ? 100 : 0) << run.detail;
            if (partial) {
                const std::string clause =
                    "; its size is a multiple of none of 674, 2,194 and 2,228 bytes, the records of IMAIL's "
                    "layouts: "
                    "an IMAIL.CF beside it tells which it has";
                EXPECT_EQ(run.detail,
                          host::ShownPath(run.File("IMAIL.AR")) +
                              " ends in the middle of a record (byte 26,286 of 674-byte records)" +
                              (withCf ? "" : clause));
            }
            std::vector<std::string> log = run.log;
            for (std::string& line : log)
                if (const size_t at = line.find(run.Dir()); at != std::string::npos)
                    line.replace(at, run.Dir().size(), "DIR");
            seen.push_back({code, log, ReadBytes(run.File("MESSAGES.RA")), ReadBytes(run.File("CONFIG.BBS")),
                            ReadBytes(run.File("FOLDER.SYS")), ReadBytes(run.File("AREAS.BBS")),
                            run.warnings});
        }
        EXPECT_EQ(seen[0].log, seen[1].log);
        EXPECT_EQ(seen[0].ra, seen[1].ra);
        EXPECT_EQ(seen[0].qbbs, seen[1].qbbs);
        EXPECT_EQ(seen[0].folders, seen[1].folders);
        EXPECT_EQ(seen[0].areas, seen[1].areas);
        EXPECT_EQ(seen[0].warnings, seen[1].warnings);
        const auto processed =
            std::count_if(seen[0].log.begin(), seen[0].log.end(),
                          [](const std::string& line) { return line.rfind(" \xFE Processing ", 0) == 0; });
        EXPECT_EQ(processed, partial ? 39 : 40);
    }
}

// Each way a reader would misread an output is one warning of its kind, and under --strict
// the run stops with 65 before anything is written; a clean area gives none.
TEST(ImailLayouts, EachMisreadingIsOneWarningOfItsKind) {
    const std::string emptyName = "an empty name", tagChars = "AREAS.BBS readers cut, skip or misread",
                      longLine = "longer than 254 characters",
                      badBoard = "of a Hudson base on a board outside";
    const auto area = [](std::string tag, std::string description, uint8_t board = 1) {
        FixtureArea a;
        a.tag = std::move(tag);
        a.description = std::move(description);
        a.board = board;
        return a;
    };
    const auto msg = [&](std::string path, uint8_t base = fx::MsgBase) {
        FixtureArea a = area("PATH.AREA", "A base by its path");
        a.baseType = static_cast<uint8_t>(base | fx::Echomail);
        a.path = std::move(path);
        return a;
    };
    FixtureArea manyLinks = area("MANY", "Twenty links");
    manyLinks.links = Links(1000, 20);
    const struct Case {
        const char* what;
        ImailLayout layout;
        FixtureArea area;
        std::string kind;  // a part of its warning; empty: none
    } cases[] = {
        {"a description of blanks", ImailLayout::Record674, area("BLANK.NAME", "    "), emptyName},
        {"no description and no tag", ImailLayout::Record674, area("", ""), emptyName},
        {"no description and no tag, revision 4", ImailLayout::Revision4, area("", ""), emptyName},
        {"a ! in the tag", ImailLayout::Record674, area("BANG!", "Bang"), tagChars},
        {"a ; in the tag", ImailLayout::Revision5, area("SEMI;", "Semicolon"), tagChars},
        {"a blank in the tag", ImailLayout::Record674, area("TWO WORDS", "Blank"), tagChars},
        {"a control character in the tag", ImailLayout::Record674, area("TAB\tBED", "Control"), tagChars},
        {"a *.MSG path from a digit", ImailLayout::Revision4, msg("1ST"), tagChars},
        {"a *.MSG path from #", ImailLayout::Revision4, msg("#MSG"), tagChars},
        {"a *.MSG path from %", ImailLayout::Revision4, msg("%MSG"), tagChars},
        {"a *.MSG path from -", ImailLayout::Revision4, msg("-MSG"), tagChars},
        {"a *.MSG path from @", ImailLayout::Revision4, msg("@MSG"), tagChars},
        {"a *.MSG path from $", ImailLayout::Revision4, msg("$MSG"), tagChars},
        {"a *.MSG path from !", ImailLayout::Revision5, msg("!MSG"), tagChars},
        {"a *.MSG path from P and a blank", ImailLayout::Revision5, msg("P MSG"), tagChars},
        {"a ; in a Squish path", ImailLayout::Revision5, msg("C:\\SQ;X", fx::SquishBase), tagChars},
        {"a Squish path from a digit: its own mark first", ImailLayout::Revision4, msg("1ST", fx::SquishBase),
         ""},
        {"a line of 286 characters", ImailLayout::Record674, manyLinks, longLine},
        {"a Hudson area on board 201", ImailLayout::Revision5, area("HIGH.HUDSON", "High", 201), badBoard},
        {"a clean area", ImailLayout::Revision5, area("CLEAN.AREA", "Clean"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", layout " + Name(c.layout));
        for (bool strict : {false, true}) {
            OutputRun run(AllOutputs);
            run.strict = strict;
            WriteBytes(run.File("IMAIL.AR"), ImailAr(c.layout, {c.area, Companion()}));
            if (c.layout != ImailLayout::Record674) WriteBytes(run.File("IMAIL.CF"), ImailCfFor(c.layout));
            const std::vector<std::string> before = ListDir(run.Dir());
            const int code = run.Run();
            ASSERT_EQ(run.warnings.size(), c.kind.empty() ? 0u : 1u) << testing::PrintToString(run.warnings);
            if (!c.kind.empty()) {
                EXPECT_NE(run.warnings[0].find(c.kind), std::string::npos) << run.warnings[0];
            }
            if (strict && !c.kind.empty()) {
                EXPECT_EQ(code, 65);
                EXPECT_EQ(ListDir(run.Dir()), before);
            } else {
                EXPECT_EQ(code, 0) << run.detail;
            }
        }
    }
}

// The short names that an operator knows the warnings by stay as they are.
TEST(ImailLayouts, TheWarningsShortNames) {
    using convert::WarningKind;
    EXPECT_EQ(convert::NameOf(WarningKind::EmptyName), "empty-name");
    EXPECT_EQ(convert::NameOf(WarningKind::TagChars), "tag-chars");
    EXPECT_EQ(convert::NameOf(WarningKind::LongLine), "long-line");
    EXPECT_EQ(convert::NameOf(WarningKind::BadBoard), "bad-board");
    for (WarningKind kind :
         {WarningKind::EmptyName, WarningKind::TagChars, WarningKind::LongLine, WarningKind::BadBoard})
        EXPECT_TRUE(convert::CountsForStrict(kind)) << convert::NameOf(kind);
}

}  // namespace
