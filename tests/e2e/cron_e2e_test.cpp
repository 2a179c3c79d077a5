// SPDX-License-Identifier: MIT
// What a board run from cron and now and then by hand needs: generations kept by every run
// once the board keeps them, listed in local time and ended by --backups 0; waits for a lock
// that say so; --brief and --ignore-warning; and the JSON report, checked against
// docs/report.schema.json.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace {

using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

const char* const Outputs[] = {"MESSAGES.RA", "CONFIG.BBS", "FOLDER.SYS", "AREAS.BBS"};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Cron : public testing::Test {
  public:
    void SetUp() override { exe_ = Copy(dir_.Path()); }
    // A copy in dir whose files are named with prefix (none: found where it runs).
    static std::string Copy(const std::string& dir, const std::string& p = "") {
        return testing_support::ConfiguredCopy(
            dir, {"--configured",  "1",         "--imail-ar",           p + "IMAIL.AR",
                  "--messages-ra", "on",        "--messages-ra-path",   p + "MESSAGES.RA",
                  "--config-bbs",  "on",        "--config-bbs-path",    p + "CONFIG.BBS",
                  "--areas-bbs",   "on",        "--areas-bbs-path",     p + "AREAS.BBS",
                  "--folder-sys",  "on",        "--folder-sys-path",    p + "FOLDER.SYS",
                  "--default",     "sysop=100", "--groups-from-default"});
    }
    std::string File(const std::string& name) const { return dir_.File(name); }
    testing_support::RunResult Keelswap(std::vector<std::string> args = {},
                                        const std::vector<std::string>& env = {}) const {
        args.insert(args.begin(), exe_);
        return testing_support::Run(args, dir_.Path(), env);
    }
    void RunOn(int seed, const std::vector<std::string>& args) {
        testing_support::MakeSampleAreas(File("IMAIL.AR"), 40, seed);
        const auto r = Keelswap(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::map<std::string, Bytes> OutputBytes() const {
        std::map<std::string, Bytes> files;
        for (const char* name : Outputs)
            files[name] = ReadBytes(File(name));
        return files;
    }
    size_t Kept() const {
        size_t n = 0;
        for (const std::string& name : testing_support::ListDir(dir_.Path()))
            n += name.size() > 4 && name.compare(name.size() - 4, 4, ".gen") == 0;
        return n;
    }
    // The document valid against docs/report.schema.json, and ASCII only.
    void ExpectValid(const std::string& document) const {
        SCOPED_TRACE(document);
        ASSERT_FALSE(document.empty());
        EXPECT_EQ(document.back(), '\n');
        EXPECT_EQ(Count(document, "\n"), 1u);
        for (const char c : document) {
            const auto byte = static_cast<unsigned char>(c);
            ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << "byte " << int(byte);
        }
        testing_support::WriteText(File("document.json"), document);
        const auto checked = testing_support::Run(
            {"/usr/bin/python3", "-c",
             "import json, sys, jsonschema\n"
             "jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))\n",
             std::string(SOURCE_DIR) + "/docs/report.schema.json", File("document.json")});
        EXPECT_EQ(checked.exitCode, 0) << checked.err;
        ::unlink(File("document.json").c_str());
    }

    TempDir dir_;
    std::string exe_;
};

// Cron's runs keep three; a run by hand between them keeps one too, so the undos go back past
// it; the list names them in local time; --backups 0 ends the keeping.
TEST_F(Cron, ARunByHandKeepsTheChainOfUndos) {
    RunOn(1, {});                  // the board as it was
    RunOn(2, {"--backups", "3"});  // X, from cron
    const auto afterX = OutputBytes();
    RunOn(3, {});  // Y, by hand
    const auto afterY = OutputBytes();
    RunOn(4, {"--backups", "3"});  // Z, from cron
    ASSERT_NE(afterX, afterY);
    ASSERT_NE(afterY, OutputBytes());
    EXPECT_EQ(Kept(), 3u);

    // Three hours east of UTC: the times are local, with their offset.
    const auto list = Keelswap({"--undo", "--list"}, {"TZ=XYZ-3"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(Count(list.out, " +0300 replaced:\n"), 3u) << list.out;
    EXPECT_EQ(Count(list.out, "     can be undone"), 3u) << list.out;
    EXPECT_NE(list.out.find("  1. the run of "), std::string::npos);
    EXPECT_NE(list.out.find("  3. the run of "), std::string::npos);
    EXPECT_EQ(list.out.find("UTC"), std::string::npos);
    ExpectValid(Keelswap({"--undo", "--list", "--json"}).out);

    const auto first = Keelswap({"--undo"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(OutputBytes(), afterY);
    EXPECT_NE(
        first.out.find("The next run converts IMAIL.AR again and writes what this undo took back, unless\n"
                       "IMAIL.AR is fixed first.\n"),
        std::string::npos)
        << first.out;
    const auto second = Keelswap({"--undo", "--json"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(OutputBytes(), afterX);
    ExpectValid(second.out);
    EXPECT_NE(second.out.find("\"undone\":{"), std::string::npos);

    // An edit by hand: the list says which file differs, and changes nothing.
    Bytes areas = ReadBytes(File("AREAS.BBS"));
    areas.push_back('x');
    testing_support::WriteBytes(File("AREAS.BBS"), areas);
    const auto edited = Keelswap({"--undo", "--list"});
    EXPECT_NE(edited.out.find("cannot be undone: AREAS.BBS (" + File("AREAS.BBS") +
                              ") is not the file that run wrote"),
              std::string::npos)
        << edited.out;
    EXPECT_EQ(ReadBytes(File("AREAS.BBS")), areas);

    RunOn(5, {"--backups", "0"});
    EXPECT_EQ(Kept(), 0u);
    RunOn(6, {});
    EXPECT_EQ(Kept(), 0u);
    const auto nothing = Keelswap({"--undo"});
    EXPECT_EQ(nothing.exitCode, 66);
    EXPECT_NE(nothing.err.find("nothing to undo"), std::string::npos) << nothing.err;
}

// The board's first run with --backups replaces no old file, yet the runs after it keep theirs.
TEST_F(Cron, TheFirstRunRecordsTheCountForTheRunsAfterIt) {
    RunOn(1, {"--backups", "2"});
    RunOn(2, {});
    RunOn(3, {});
    RunOn(4, {});
    EXPECT_EQ(Kept(), 2u);
    EXPECT_EQ(Keelswap({"--undo"}).exitCode, 0);
    EXPECT_EQ(Keelswap({"--undo"}).exitCode, 0);
    EXPECT_EQ(Keelswap({"--undo"}).exitCode, 66);
    // Undone to the end, the board still keeps them.
    RunOn(5, {});
    EXPECT_EQ(Keelswap({"--undo"}).exitCode, 0);
}

// Every real run now reads the manifests beside the program file for the count: one planted
// by another user (who may write that directory) is refused, the run writes nothing, and
// --undo --list names it; it is never taken for the board's count.
TEST_F(Cron, AnotherUsersManifestStopsTheRunBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of nobody's";
    RunOn(1, {"--backups", "2"});
    RunOn(2, {});
    const std::string planted = exe_ + ".keelswap-aaaaaaaaaaaaaaaa.gen";
    testing_support::WriteText(planted,
                               "keelswap-generation 1\nsequence\t99\nwhen\t2027-01-01T00:00:00Z\nkeep\t1\n");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    const auto before = OutputBytes();
    testing_support::MakeSampleAreas(File("IMAIL.AR"), 40, 3);
    const auto run = Keelswap();
    EXPECT_EQ(run.exitCode, 65);
    EXPECT_NE(run.err.find("Runtime error 065 at KeepGeneration."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(planted), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("belongs to nobody"), std::string::npos) << run.err;
    EXPECT_EQ(OutputBytes(), before);
    const auto list = Keelswap({"--undo", "--list"});
    EXPECT_EQ(list.exitCode, 65);
    EXPECT_NE(list.err.find(planted), std::string::npos) << list.err;
}

// A held lock: the waiting line comes after a second, once, on standard error; keelswap-config
// waits as long as --wait says and gives 75.
TEST_F(Cron, AWaitForTheLockSaysSo) {
    testing_support::MakeSampleAreas(File("IMAIL.AR"), 20, 1);
    ASSERT_EQ(Keelswap().exitCode, 0);
    std::optional<testing_support::HeldFlock> holder;
    holder.emplace(File("keelswap.lock"), "cron-holder");
    ASSERT_TRUE(holder->Held());
    const pid_t pid = holder->Pid();
    const std::string line = "Waiting for the board's lock (held by " + std::to_string(pid) + ", ";
    const auto run = Keelswap({"--wait", "2"});
    EXPECT_EQ(run.exitCode, 75);
    EXPECT_EQ(Count(run.err, "keelswap: " + line), 1u) << run.err;
    EXPECT_NE(run.err.find(": cron-holder)\xE2\x80\xA6\n"), std::string::npos) << run.err;
    const auto config =
        testing_support::Run({KEELSWAP_CONFIG_EXE, exe_, "--wait", "1", "--areas-bbs", "off"});
    EXPECT_EQ(config.exitCode, 75);
    EXPECT_EQ(Count(config.err, "keelswap-config: " + line), 1u) << config.err;
    // The same in a terminal, on the working window's line, while the run still waits.
    if (!testing_support::TmuxPath().empty()) {
        testing_support::TmuxPane pane(dir_.Path(), 25);
        pane.Type("./keelswap --wait 20 2>err.txt; echo EXIT=$?");
        const auto screen = pane.WaitFor(
            [&](const testing_support::Screen& s) {
                for (const std::string& row : s)
                    if (row.find(line) != std::string::npos) return true;
                return false;
            },
            5);
        bool shown = false;
        for (const std::string& row : screen)
            shown = shown || row.find(line) != std::string::npos;
        EXPECT_TRUE(shown) << testing_support::DumpScreen(screen);
        holder.reset();
        const auto ended = pane.WaitFor([](const testing_support::Screen& s) {
            for (const std::string& row : s)
                if (row.rfind("EXIT=", 0) == 0) return true;
            return false;
        });
        bool converted = false;
        for (const std::string& row : ended)
            converted = converted || row.rfind("EXIT=0", 0) == 0;
        EXPECT_TRUE(converted) << testing_support::DumpScreen(ended);
    }
}

TEST_F(Cron, BriefLogsNoAreaAndAnIgnoredWarningStaysInTheLogFile) {
    testing_support::MakeSampleAreas(File("IMAIL.AR"), 1000, 7);
    const auto brief = Keelswap({"--brief", "--log", "run.log"});
    ASSERT_EQ(brief.exitCode, 0) << brief.err;
    EXPECT_EQ(brief.out.find("Processing"), std::string::npos);
    EXPECT_NE(brief.out.find("Finito"), std::string::npos);
    const std::string log = ReadText(File("run.log"));
    EXPECT_EQ(log.find("Processing"), std::string::npos);
    EXPECT_NE(log.find("exit 0: 1000 areas read"), std::string::npos);
    EXPECT_NE(log.find("[shared-board]"), std::string::npos);
    EXPECT_NE(Keelswap().out.find("Processing"), std::string::npos);

    // Only shared boards in this file, and AREAS.BBS lines of areas of 60 links: ignored, they
    // leave standard error and --strict alone.
    testing_support::MakeSampleAreas(File("IMAIL.AR"), 150, 7);
    const auto plain = Keelswap({"--strict"});
    EXPECT_EQ(plain.exitCode, 65);
    ASSERT_NE(plain.err.find("] [shared-board]\n") == std::string::npos &&
                  plain.err.find(" [shared-board]\n") != std::string::npos,
              false);
    ::unlink(File("run.log").c_str());
    const auto ignored = Keelswap({"--strict", "--ignore-warning", "shared-board", "--ignore-warning",
                                   "long-line", "--log", "run.log"});
    EXPECT_EQ(ignored.exitCode, 0) << ignored.err;
    EXPECT_EQ(ignored.err, "");
    const std::string kept = ReadText(File("run.log"));
    EXPECT_NE(kept.find("? "), std::string::npos);
    EXPECT_EQ(Count(kept, "[shared-board]"), Count(plain.err, "[shared-board]"));
}

TEST_F(Cron, TheJsonReportIsValidAndASCIIOnly) {
    testing_support::MakeSampleAreas(File("IMAIL.AR"), 60, 3);
    const auto dry = Keelswap({"--dry-run", "--json", "--log", "run.log"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    ExpectValid(dry.out);
    EXPECT_NE(dry.out.find("\"command\":\"dry-run\""), std::string::npos);
    EXPECT_NE(dry.out.find("\"name\":\"shared-board\""), std::string::npos);
    EXPECT_NE(ReadText(File("run.log")).find("Processing"), std::string::npos);
    const auto report = Keelswap({"--report", "--json", "--backups", "2"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    ExpectValid(report.out);
    EXPECT_NE(report.out.find("\"changes\":true"), std::string::npos);
    EXPECT_EQ(report.out.find("Finito"), std::string::npos);

    // A hostile tag and a board directory whose name is not UTF-8.
    const std::string odd = "b\xFF\x1B[2J\xC2\x85";
    ASSERT_EQ(::mkdir(File(odd).c_str(), 0755), 0);
    const std::string exe = Copy(File(odd), File(odd) + "/");
    Bytes area(674, 0);
    const char tag[] = "EVIL\x1B]2;x\x07\x0A\x8E";
    std::memcpy(area.data(), tag, sizeof tag - 1);
    area[82] = 250;
    area[83] = 'A';
    testing_support::WriteBytes(File(odd + "/IMAIL.AR"), area);
    const auto hostile = testing_support::Run({exe, "--dry-run", "--json"}, File(odd));
    ASSERT_EQ(hostile.exitCode, 0) << hostile.err;
    ExpectValid(hostile.out);
    EXPECT_NE(hostile.out.find("\"escaped\":true"), std::string::npos) << hostile.out;
    EXPECT_NE(hostile.out.find("b\\\\xFF\\\\u001B[2J\\\\u0085/MESSAGES.RA\""), std::string::npos)
        << hostile.out;
    EXPECT_NE(hostile.out.find("EVIL\\\\x1B]2;x\\\\x07\\\\x0A\\u00c4"), std::string::npos) << hostile.out;

    // A run-time error: the document carries it.
    ASSERT_EQ(::chmod(File("MESSAGES.RA").c_str(), 0444), 0);
    // A read-only output is refused by its bits, root's run too.
    const auto failed = Keelswap({"--report", "--json"});
    EXPECT_EQ(failed.exitCode, 5);
    ExpectValid(failed.out);
    EXPECT_NE(failed.out.find("\"error\":{\"number\":5,\"place\":\"SaveMessagesRa\""), std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("\"exit\":5"), std::string::npos);
    ASSERT_EQ(::chmod(File("MESSAGES.RA").c_str(), 0644), 0);
    ::unlink(File("IMAIL.AR").c_str());
    const auto missing = Keelswap({"--dry-run", "--json"});
    EXPECT_EQ(missing.exitCode, 2);
    ExpectValid(missing.out);
    EXPECT_NE(missing.out.find("\"error\":{\"number\":2,\"place\":null,\"text\":\"IMAIL.AR not found"),
              std::string::npos)
        << missing.out;
    // A usage error prints no document.
    const auto usage = Keelswap({"--json"});
    EXPECT_EQ(usage.exitCode, 64);
    EXPECT_EQ(usage.out, "");
}

}  // namespace
