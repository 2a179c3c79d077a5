#pragma once
// SPDX-License-Identifier: MIT
// The table of outputs: each file the run writes is one entry here, and the main flow, the
// pass, the dry run's report, the setup screen and keelswap-config's options go through the
// table rather than naming the outputs one by one. An entry says what the output is called,
// which switch and path of the settings are its own, the place names its failures report,
// the steps of a run that it takes part in, and how the setup and keelswap-config offer it;
// the steps themselves (and their log lines) live in the output's own file (folder_sys.cpp,
// areas_bbs.cpp) or, for the two files of boards, in board_file.h.
//
// A run takes the steps in this order, each output in the order of the table: the loads of
// the old files; the pass (each output's begin, then each area put into each output, then
// the boards' records filled from each board's last area, then each output's end); and then
// either the saves or, in a dry run, the report lines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.h"
#include "convert/imail_area.h"
#include "convert/warning_kinds.h"
#include "host/files/dos_file.h"

namespace convert {

struct Conversion;
struct BoardTables;
struct ReportWords;
struct OutputChange;

using PathField = config::CountedString<config::PathCapacity>;

// The switch (non-zero is on) and path (DOS style) of an output kept beside the block.
struct SwitchAndPath {
    uint8_t make = 0;
    PathField path{};
};

// The settings a run converts by: the block, and beside it the switches and paths of the
// outputs that the block has no room for, by the output's option. Only a settings file
// holds those (convert/settings_text.h); a program file's settings have none, and such an
// output is off there.
struct BoardSettings : config::ConfigBlock {
    BoardSettings() = default;
    // A block alone stands for settings with nothing beside it (a program file's).
    BoardSettings(const config::ConfigBlock& block) : config::ConfigBlock(block) {}
    std::map<std::string, SwitchAndPath, std::less<>> beside;
};

struct Output {
    const char* name;  // "MESSAGES.RA", as the log and the report name it
    // Where its switch and path are kept: members of the block, or (both nullptr) beside it,
    // under option.
    uint8_t config::ConfigBlock::*make;
    PathField config::ConfigBlock::*path;
    // Where a run that was never set up looks for it: the file called name in the directory
    // that this environment variable names (nullptr: the current directory).
    const char* defaultDirectory;
    // The places of "Runtime error NNN at PLACE.": of the load, and of the save (its checks,
    // which the dry run makes too, and its writes).
    const char* loadPlace;
    const char* savePlace;

    // The steps; nullptr where the output takes no part. load reads the old file, which the
    // main flow has found there and opened (file), into the run, and keeps it open for the
    // save's replacement to read again (Conversion::LoadedFiles). begin and end open and finish the output
    // around the pass, and putArea takes every area in the order of IMAIL.AR; abandon drops
    // what begin made when the pass ends early. fillBoard makes, once the pass is over, the
    // records of each board 0 to 200 that an area names, from the last such area (which sets
    // every byte the earlier ones would set), with the access of its group. save writes the
    // run's new file, complete and flushed, and hands it to the run's set of outputs, which
    // puts every one in place together after the last save (host/files/replacement_set.h);
    // AREAS.BBS's end does the same. report says what a run would change, or, with the words
    // of a real run (--report), what it changes (loaded: the tables as loaded, before the
    // pass; change: whether the file's bytes change, and what); in a dry run it makes the save's checks
    // first.
    void (*load)(Conversion& run, const Output& output, host::DosFile& file) = nullptr;
    void (*begin)(Conversion& run, const Output& output) = nullptr;
    void (*putArea)(Conversion& run, const Area& area) = nullptr;
    void (*end)(Conversion& run) = nullptr;
    void (*abandon)(Conversion& run) = nullptr;
    void (*fillBoard)(Conversion& run, const Area& area, const config::GroupAccess& access) = nullptr;
    void (*save)(Conversion& run, const Output& output) = nullptr;
    std::string (*report)(Conversion& run, const BoardTables& loaded, const Output& output,
                          const ReportWords& words, OutputChange& change) = nullptr;

    // Whether its records take the access of the area's group: the setup asks for the access
    // only when such an output is on, and the warnings on access concern only such outputs.
    bool takesAccess;
    // Whether it lists every area, a board as often as areas name it, boards above 200 too
    // (the warnings on boards say so of such an output; the others hold boards 1 to 200).
    bool listsEveryArea;
    // The kinds of warning that its readers give the reason for, beside those of the two
    // facts above: a warning of such a kind is given while an output of that kind is on, and
    // names every output of that kind ("AREAS.BBS readers cut ...").
    std::span<const WarningKind> readersWarn;
    // The shape of a whole file, which the outputs fuzzer holds each written file to: its
    // size when fixed, or else the size of its records (0: any size).
    size_t fixedSize;
    size_t recordSize;
    // The setup screen's question for the switch (the path's field follows it) and its place
    // among the questions, 0 first, which gives its row (SetupRow); keelswap-config's option
    // for the switch ("--OPTION") and the path ("--OPTION-path"), with their help.
    const char* setupQuestion;
    int setupPlace;
    const char* option;
    const char* switchHelp;
    const char* pathHelp;

    bool InBlock() const { return make != nullptr; }
    bool On(const BoardSettings& settings) const;
    std::string Path(const BoardSettings& settings) const;
    // Its switch and path, to be set (beside the block: made, off and empty, when missing).
    uint8_t& Switch(BoardSettings& settings) const;
    PathField& PathOf(BoardSettings& settings) const;
    // A bare block holds none of what is kept beside it: these take the run's BoardSettings.
    bool On(const config::ConfigBlock&) const = delete;
    std::string Path(const config::ConfigBlock&) const = delete;
};

// The setup screen's rows (1-based) for the questions of the outputs: from row 9 to the last
// row of its working window (the footer takes rows 21 to 24, on a terminal of 24 rows too:
// the 25th, blank, is not shown there). Each question takes three rows (the question, its
// path's field, a blank) while count questions fit so, and two (no blank) otherwise.
constexpr int FirstSetupRow = 9;
constexpr int LastSetupRow = 20;
constexpr int SetupRowsEach(size_t count) {
    return count * 3 <= static_cast<size_t>(LastSetupRow - FirstSetupRow + 1) ? 3 : 2;
}
// Whether count questions, at places 0 to count - 1, fit with their paths' fields.
constexpr bool SetupQuestionsFit(size_t count) {
    return count == 0 ||
           FirstSetupRow + SetupRowsEach(count) * static_cast<int>(count - 1) + 1 <= LastSetupRow;
}
// The row of the question at place among count questions.
constexpr int SetupRow(int place, size_t count) {
    return FirstSetupRow + SetupRowsEach(count) * place;
}
// Whether outputs give the setup screen what it can show: a place of its own to each, 0 to
// one less than their number, and every question with its path's field above the footer.
constexpr bool SetupPlacesFit(std::span<const Output> outputs) {
    for (const Output& output : outputs) {
        if (output.setupPlace < 0 || static_cast<size_t>(output.setupPlace) >= outputs.size()) return false;
        for (const Output& other : outputs) {
            if (&other != &output && other.setupPlace == output.setupPlace) return false;
        }
    }
    return SetupQuestionsFit(outputs.size());
}

// Every output, in the order of a run: the table's own, then those that a test binary adds
// (AddedOutputs).
std::span<const Output> Outputs();
// The outputs a test binary adds to the program's own, after them: none in the programs. A
// test binary's one extra source defines it, in place of the default that returns none
// (outputs.cpp), to register an output of its own through the table.
std::span<const Output> AddedOutputs();
// The output called name, or nullptr.
const Output* OutputNamed(std::string_view name);
// Every output, in the order the setup screen asks for them (and keelswap-config lists them).
std::vector<const Output*> OutputsInSetupOrder();

}  // namespace convert
