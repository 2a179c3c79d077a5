// SPDX-License-Identifier: MIT
// Kept generations and --undo: a run with --backups N keeps the old files it replaced and a
// manifest, the newest N such runs stay; --undo puts back the newest generation as one set,
// with owners and modes, and refuses, changing nothing, where a file is not the one recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

const char* const Outputs[] = {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"};

bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

class Backups : public testing::Test {
  public:
    void SetUp() override {
        ASSERT_EQ(::mkdir(File("board").c_str(), 0755), 0);
        exe_ = testing_support::ConfiguredCopy(
            dir_.Path(), {"--configured",  "1",  "--imail-ar",         "IMAIL.AR",
                          "--messages-ra", "on", "--messages-ra-path", "board/MESSAGES.RA",
                          "--config-bbs",  "on", "--config-bbs-path",  "board/CONFIG.BBS",
                          "--areas-bbs",   "on", "--areas-bbs-path",   "board/AREAS.BBS",
                          "--folder-sys",  "on", "--folder-sys-path",  "board/FOLDER.SYS"});
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    testing_support::RunResult Keelswap(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), exe_);
        return testing_support::Run(args, dir_.Path());
    }
    // A run over a fresh IMAIL.AR of this seed.
    void RunOn(int seed, std::vector<std::string> args = {"--backups", "2"}) {
        testing_support::MakeSampleAreas(File("IMAIL.AR"), 40, seed);
        const auto r = Keelswap(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::map<std::string, Bytes> OutputBytes() const {
        std::map<std::string, Bytes> files;
        for (const char* name : Outputs)
            files[name] = ReadBytes(File(std::string("board/") + name));
        return files;
    }
    // Every file of the board and beside the program (the lock files aside), with its bytes.
    std::map<std::string, Bytes> Everything() const {
        std::map<std::string, Bytes> files;
        for (const std::string& at : {std::string("."), std::string("board")}) {
            for (const std::string& name : testing_support::ListDir(File(at))) {
                if (name != "board") files[at + "/" + name] = ReadBytes(File(at + "/" + name));
            }
        }
        return files;
    }
    size_t Count(const std::string& at, const std::string& end) const {
        size_t n = 0;
        for (const std::string& name : testing_support::ListDir(File(at)))
            n += EndsWith(name, end);
        return n;
    }

    TempDir dir_;
    std::string exe_;
};

TEST_F(Backups, TwoUndosGoBackTwoRunsWithOwnersAndModes) {
    RunOn(1);  // X: every output made, no old file to keep; a manifest records the count alone
    EXPECT_EQ(Count(".", ".gen"), 1u);
    EXPECT_EQ(Count("board", ".bak"), 0u);
    const auto afterX = OutputBytes();
    // The operator's owners and modes, which the runs keep and the undo puts back.
    if (::geteuid() == 0) {
        for (const char* name : Outputs)
            ASSERT_EQ(::chown(File(std::string("board/") + name).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(File("board/MESSAGES.RA").c_str(), 0640), 0);
    RunOn(2);  // Y
    const auto afterY = OutputBytes();
    RunOn(3);  // Z
    ASSERT_NE(afterY, OutputBytes());
    ASSERT_NE(afterX, afterY);
    // The two newest generations: two manifests, four kept files each.
    EXPECT_EQ(Count(".", ".gen"), 2u);
    EXPECT_EQ(Count("board", ".bak"), 8u);
    struct stat manifest;
    for (const std::string& name : testing_support::ListDir(dir_.Path())) {
        if (!EndsWith(name, ".gen")) continue;
        ASSERT_EQ(::stat(File(name).c_str(), &manifest), 0);
        EXPECT_EQ(manifest.st_mode & 07777, 0600u);
        EXPECT_EQ(name.rfind("keelswap.keelswap-", 0), 0u) << name;
    }

    const auto first = Keelswap({"--undo"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(OutputBytes(), afterY);
    EXPECT_NE(first.out.find("Putting back MESSAGES.RA as it was before the run of "), std::string::npos);
    EXPECT_NE(
        first.out.find("  MESSAGES.RA (" + File("board/MESSAGES.RA") + "): as it was before that run\n"),
        std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("1 older kept generation left\n"), std::string::npos) << first.out;
    EXPECT_EQ(Count(".", ".gen"), 1u);
    EXPECT_EQ(Count("board", ".bak"), 4u);

    const auto second = Keelswap({"--undo", "--changed-exit", "12", "--log", "undo.log"});
    ASSERT_EQ(second.exitCode, 12) << second.err;
    // The log's last line counts what the undo put back.
    const std::string log = testing_support::ReadText(File("undo.log"));
    EXPECT_NE(log.find("exit 12: 4 outputs put back\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("no output changed"), std::string::npos) << log;
    EXPECT_EQ(OutputBytes(), afterX);
    for (const char* name : Outputs) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(::stat(File(std::string("board/") + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, std::string(name) == "MESSAGES.RA" ? 0640u : 0644u);
        if (::geteuid() == 0) {
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
    }
    // The count alone stays recorded.
    EXPECT_EQ(Count(".", ".gen"), 1u);
    EXPECT_EQ(Count("board", ".bak"), 0u);

    // Nothing left to undo: a clear error, and nothing touched.
    const auto before = Everything();
    const auto third = Keelswap({"--undo"});
    EXPECT_EQ(third.exitCode, 66);
    EXPECT_EQ(third.err, "keelswap: nothing to undo: no run kept a generation beside " + File("keelswap") +
                             " (runs keep them with --backups N); nothing changed\n");
    EXPECT_EQ(Everything(), before);
}

TEST_F(Backups, ARunWithoutBackupsKeepsNothing) {
    RunOn(1, {});
    RunOn(2, {});
    EXPECT_EQ(Count(".", ".gen"), 0u);
    EXPECT_EQ(Count("board", ".bak"), 0u);
    EXPECT_EQ(Keelswap({"--undo"}).exitCode, 66);
}

// A later run without backups, the operator's edit, or a kept file put in another's place:
// the undo refuses, names the file and changes nothing.
TEST_F(Backups, AnUndoRefusesWhereAFileIsNotTheOneRecorded) {
    const struct {
        const char* what;
        bool needsRoot;
        std::function<void(Backups&)> change;
        const char* named;  // what the refusal names
    } cases[] = {
        {"an edited output", false,
         [](Backups& t) {
             Bytes list = ReadBytes(t.File("board/AREAS.BBS"));
             list.push_back('x');
             testing_support::WriteBytes(t.File("board/AREAS.BBS"), list);
         },
         "AREAS.BBS ("},
        {"a kept file replaced by another user's copy", true,
         [](Backups& t) {
             for (const std::string& name : testing_support::ListDir(t.File("board"))) {
                 if (name.rfind("CONFIG.BBS.", 0) != 0 || !EndsWith(name, ".bak")) continue;
                 const std::string kept = t.File("board/" + name);
                 const Bytes bytes = ReadBytes(kept);
                 ASSERT_EQ(::unlink(kept.c_str()), 0);
                 testing_support::WriteBytes(kept, bytes);
                 ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
             }
         },
         "the kept file "},
        {"a kept file replaced by a link", false,
         [](Backups& t) {
             for (const std::string& name : testing_support::ListDir(t.File("board"))) {
                 if (name.rfind("FOLDER.SYS.", 0) != 0 || !EndsWith(name, ".bak")) continue;
                 const std::string kept = t.File("board/" + name);
                 testing_support::WriteBytes(t.File("elsewhere"), ReadBytes(kept));
                 ASSERT_EQ(::unlink(kept.c_str()), 0);
                 ASSERT_EQ(::symlink(t.File("elsewhere").c_str(), kept.c_str()), 0);
             }
         },
         "the kept file "},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.what);
        for (const std::string& name : testing_support::ListDir(dir_.Path())) {
            if (EndsWith(name, ".gen") || name == "elsewhere") ::unlink(File(name).c_str());
        }
        for (const std::string& name : testing_support::ListDir(File("board")))
            ::unlink(File("board/" + name).c_str());
        RunOn(1);
        RunOn(2);
        RunOn(3);
        c.change(*this);
        const auto before = Everything();
        const auto r = Keelswap({"--undo"});
        EXPECT_EQ(r.exitCode, 65);
        EXPECT_EQ(r.err.rfind("keelswap: cannot undo the run of ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; nothing changed\n"), std::string::npos) << r.err;
        EXPECT_EQ(Everything(), before);
    }
}

// A run that replaces only MESSAGES.RA keeps only it; its undo puts back only it, and the
// other outputs keep their inodes.
TEST_F(Backups, AnUndoOfARunThatChangedOneOutputPutsBackThatOne) {
    RunOn(1);
    // A byte of board 1's record in MESSAGES.RA, which the next run over the same areas sets
    // again: only MESSAGES.RA changes.
    Bytes ra = ReadBytes(File("board/MESSAGES.RA"));
    ra[5] ^= 0x55;
    testing_support::WriteBytes(File("board/MESSAGES.RA"), ra);
    const auto edited = OutputBytes();
    std::map<std::string, ino_t> inodes;
    for (const char* name : Outputs) {
        struct stat st;
        ASSERT_EQ(::stat(File(std::string("board/") + name).c_str(), &st), 0);
        inodes[name] = st.st_ino;
    }
    const auto r = Keelswap({"--backups", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(ReadBytes(File("board/MESSAGES.RA")), ra);
    EXPECT_EQ(Count("board", ".bak"), 1u);
    const auto undo = Keelswap({"--undo"});
    ASSERT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(OutputBytes(), edited);
    EXPECT_EQ(undo.out.find("CONFIG.BBS"), std::string::npos) << undo.out;
    for (const char* name : {"CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"}) {
        struct stat st;
        ASSERT_EQ(::stat(File(std::string("board/") + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inodes[name]) << name;
    }
}

}  // namespace
