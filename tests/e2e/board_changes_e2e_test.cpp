// SPDX-License-Identifier: MIT
// What a run changes on a board, as scripts and the board's other programs see it: an output
// whose bytes stay the same is not touched (same inode, same modification time), the exit
// code of --changed-exit and the report of --report say what changed, and an IMAIL.AR that
// changes while it is read gives exit 75 and no output of two versions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr size_t AreaSize = 674;
const char* const Outputs[] = {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"};

std::vector<std::string> AllOutputs() {
    return {"--configured",  "1",  "--imail-ar",         "IMAIL.AR",
            "--messages-ra", "on", "--messages-ra-path", "MESSAGES.RA",
            "--config-bbs",  "on", "--config-bbs-path",  "CONFIG.BBS",
            "--areas-bbs",   "on", "--areas-bbs-path",   "AREAS.BBS",
            "--folder-sys",  "on", "--folder-sys-path",  "FOLDER.SYS"};
}

Bytes SampleAreas(const std::string& dir, int n, int seed) {
    testing_support::MakeSampleAreas(dir + "/sample", n, seed);
    const Bytes areas = ReadBytes(dir + "/sample");
    ::unlink((dir + "/sample").c_str());
    return areas;
}

// An output's inode and modification time: what a reader that watches files sees.
struct Stamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::map<std::string, Stamp> Stamps(const std::string& dir) {
    std::map<std::string, Stamp> stamps;
    for (const char* name : Outputs) {
        struct stat st;
        if (::stat((dir + "/" + name).c_str(), &st) == 0) stamps[name] = {st.st_ino, st.st_mtim};
    }
    return stamps;
}

std::map<std::string, Bytes> Contents(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const char* name : Outputs)
        files[name] = ReadBytes(dir + "/" + name);
    return files;
}

class Board : public testing::Test {
  protected:
    void SetUp() override {
        exe_ = testing_support::ConfiguredCopy(dir_.Path(), AllOutputs());
        areas_ = SampleAreas(dir_.Path(), 60, 7);
        testing_support::WriteBytes(File("IMAIL.AR"), areas_);
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    testing_support::RunResult Keelswap(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), exe_);
        return testing_support::Run(args, dir_.Path());
    }
    // Changes area i of the IMAIL.AR in place: count bytes at offset set to value.
    void ChangeArea(size_t i, size_t offset, size_t count, uint8_t value) {
        for (size_t k = 0; k < count; ++k)
            areas_[i * AreaSize + offset + k] = value;
        testing_support::WriteBytes(File("IMAIL.AR"), areas_);
    }
    // The first area on a board of its own (1 to 200, no other area on it).
    size_t AreaOnItsOwnBoard() const {
        std::map<int, int> onBoard;
        for (size_t i = 0; i < areas_.size() / AreaSize; ++i)
            ++onBoard[areas_[i * AreaSize + 82]];
        for (size_t i = 0; i < areas_.size() / AreaSize; ++i) {
            const int board = areas_[i * AreaSize + 82];
            if (board >= 1 && board <= 200 && onBoard[board] == 1) return i;
        }
        ADD_FAILURE() << "no area on a board of its own";
        return 0;
    }

    TempDir dir_;
    std::string exe_;
    Bytes areas_;
};

TEST_F(Board, ASecondRunOverTheSameAreasTouchesNoOutput) {
    ASSERT_EQ(Keelswap().exitCode, 0);
    const auto stamps = Stamps(dir_.Path());
    const auto names = testing_support::ListDir(dir_.Path());
    ASSERT_EQ(stamps.size(), 4u);
    const auto again = Keelswap();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find(" \u25A0 Writing NEW areas to MESSAGES.RA\n"), std::string::npos);  // as it was
    EXPECT_TRUE(Stamps(dir_.Path()) == stamps);
    EXPECT_EQ(testing_support::ListDir(dir_.Path()), names);  // no temporary file left
}

// Each change of one area reaches only the outputs that hold what changed.
TEST_F(Board, ARunReplacesOnlyTheOutputsThatChange) {
    ASSERT_EQ(Keelswap().exitCode, 0);
    const size_t area = AreaOnItsOwnBoard();
    const struct {
        const char* what;
        size_t offset, count;
        uint8_t value;
        std::set<std::string> replaced;
    } cases[] = {
        {"origin line", 84, 10, 'O', {"MESSAGES.RA"}},
        {"days to keep", 186, 1, 99, {"MESSAGES.RA"}},
        {"description", 21, 12, 'D', {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS"}},
        {"first link", 194, 8, 3, {"AREAS.BBS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Stamps(dir_.Path());
        ChangeArea(area, c.offset, c.count, c.value);
        ASSERT_EQ(Keelswap().exitCode, 0);
        const auto after = Stamps(dir_.Path());
        for (const char* name : Outputs)
            EXPECT_EQ(!(after.at(name) == before.at(name)), c.replaced.count(name) == 1) << name;
    }
}

TEST_F(Board, ChangedExitSaysWhetherAnOutputChanged) {
    EXPECT_EQ(Keelswap({"--changed-exit", "10"}).exitCode, 10);
    EXPECT_EQ(Keelswap({"--changed-exit", "10"}).exitCode, 0);
    // The dry run answers for the run it stands for.
    ChangeArea(AreaOnItsOwnBoard(), 84, 5, 'X');
    EXPECT_EQ(Keelswap({"--dry-run", "--changed-exit=63"}).exitCode, 63);
    EXPECT_EQ(Keelswap({"--changed-exit=63"}).exitCode, 63);
    EXPECT_EQ(Keelswap({"--dry-run", "--changed-exit=63"}).exitCode, 0);
    // An error outranks it.
    ::unlink(File("IMAIL.AR").c_str());
    EXPECT_EQ(Keelswap({"--changed-exit", "10"}).exitCode, 2);
}

// Per output, the numbers its report line lists before "would change", "changed" or "added".
std::map<std::string, std::set<int>> ReportedNumbers(const std::string& report) {
    std::map<std::string, std::set<int>> found;
    for (const char* name : Outputs) {
        std::smatch line;
        if (!std::regex_search(report, line,
                               std::regex(std::string("  ") + name + R"( \([^)]*\): ([^\n]*))")))
            continue;
        const std::string text = line[1];
        std::set<int>& numbers = found[name];
        const std::regex list(
            R"((?:boards|board folders) ([0-9, -]+) (?:would change|changed|added|filled))");
        for (std::sregex_iterator it(text.begin(), text.end(), list), end; it != end; ++it) {
            const std::set<int> some = testing_support::ExpandNumberList((*it)[1]);
            numbers.insert(some.begin(), some.end());
        }
    }
    return found;
}

TEST_F(Board, ReportNamesWhatTheDryRunForesaw) {
    ASSERT_EQ(Keelswap().exitCode, 0);
    // A new IMAIL.AR that keeps half the areas.
    Bytes next(areas_.begin(), areas_.begin() + 30 * AreaSize);
    const Bytes fresh = SampleAreas(dir_.Path(), 50, 8);
    next.insert(next.end(), fresh.begin() + 30 * AreaSize, fresh.end());
    testing_support::WriteBytes(File("IMAIL.AR"), next);
    const auto dry = Keelswap({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    const auto real = Keelswap({"--report"});
    ASSERT_EQ(real.exitCode, 0) << real.err;
    const size_t heading = real.out.find("What this run did:\n");
    ASSERT_NE(heading, std::string::npos) << real.out;
    EXPECT_LT(real.out.find(" \u25A0 Finito!"), heading);
    const std::string done = real.out.substr(heading);
    const std::string foreseen = dry.out.substr(dry.out.find("Dry run: nothing was written."));
    const auto numbers = ReportedNumbers(done);
    EXPECT_EQ(numbers, ReportedNumbers(foreseen)) << done << foreseen;
    EXPECT_FALSE(numbers.at("MESSAGES.RA").empty()) << done;
    EXPECT_NE(done.find("AREAS.BBS (" + File("AREAS.BBS") + "): changed, with 52 lines"), std::string::npos)
        << done;
    // A run that changes nothing says so.
    const auto quiet = Keelswap({"--report"});
    EXPECT_NE(quiet.out.find("MESSAGES.RA (" + File("MESSAGES.RA") + "): stayed as it was; no board changed"),
              std::string::npos)
        << quiet.out;
    EXPECT_NE(quiet.out.find("AREAS.BBS (" + File("AREAS.BBS") + "): stayed as it was, 52 lines"),
              std::string::npos)
        << quiet.out;
}

// The versions of IMAIL.AR the race below makes, and what a clean run of each writes.
struct Version {
    Bytes areas;
    std::map<std::string, Bytes> outputs;
};

// While runs read IMAIL.AR, another process appends an area to it or rewrites it in place
// with another version, round after round: a run ends with 75 and leaves the outputs as they
// were, or ends with 0 and writes exactly what a clean run of one version writes. Never a
// mixed output, never an error 100.
TEST_F(Board, AnImailArThatChangesWhileItIsReadGivesExit75OrOneVersion) {
    constexpr int Areas = 20000;
    const Bytes a = SampleAreas(dir_.Path(), Areas, 21), b = SampleAreas(dir_.Path(), Areas, 22);
    const auto plusOne = [](Bytes areas, const Bytes& from) {
        areas.insert(areas.end(), from.begin(), from.begin() + AreaSize);
        return areas;
    };
    std::vector<Version> versions = {{a, {}}, {b, {}}, {plusOne(a, b), {}}, {plusOne(b, a), {}}};
    for (Version& v : versions) {
        testing_support::WriteBytes(File("IMAIL.AR"), v.areas);
        ASSERT_EQ(Keelswap().exitCode, 0);
        v.outputs = Contents(dir_.Path());
    }
    int changedWhileRead = 0, clean = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 60 && std::chrono::steady_clock::now() < until; ++round) {
        SCOPED_TRACE(round);
        const Bytes& start = round % 2 == 0 ? a : b;
        const Bytes& other = round % 2 == 0 ? b : a;
        const bool append = round % 3 == 0;
        testing_support::WriteBytes(File("IMAIL.AR"), start);
        const auto before = Contents(dir_.Path());
        // The writer: after a moment, appends one area of the other version, or writes the
        // other version over the file in place.
        std::thread writer([&, round] {
            std::this_thread::sleep_for(std::chrono::microseconds(1000 * (round * 7 % 30)));
            FILE* f = std::fopen(File("IMAIL.AR").c_str(), append ? "ab" : "r+b");
            if (f == nullptr) return;
            std::fwrite(other.data(), 1, append ? AreaSize : other.size(), f);
            std::fclose(f);
        });
        const auto r = Keelswap();
        writer.join();
        const auto after = Contents(dir_.Path());
        if (r.exitCode == 75) {
            ++changedWhileRead;
            EXPECT_EQ(r.err, "keelswap: IMAIL.AR changed while it was read; nothing written; run again\n");
            EXPECT_TRUE(after == before) << "a run that stopped with 75 wrote an output";
        } else {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            ++clean;
            bool one = false;
            for (const Version& v : versions)
                one = one || after == v.outputs;
            EXPECT_TRUE(one) << "the outputs are of no one version";
        }
    }
    EXPECT_GT(changedWhileRead + clean, 0);
    std::printf("IMAIL.AR changed under %d runs, %d clean\n", changedWhileRead, clean);
}

}  // namespace
