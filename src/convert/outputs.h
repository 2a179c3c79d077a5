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

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "convert/imail_area.h"
#include "host/files/dos_file.h"

namespace convert {

struct Conversion;
struct BoardTables;
struct ReportWords;
struct OutputChange;

using PathField = config::CountedString<config::PathCapacity>;

struct Output {
    const char* name;                      // "MESSAGES.RA", as the log and the report name it
    uint8_t config::ConfigBlock::*make;    // its switch: non-zero is on
    PathField config::ConfigBlock::*path;  // where it is, in DOS style
    // The places of "Runtime error NNN at PLACE.": of the load, and of the save (its checks,
    // which the dry run makes too, and its writes).
    const char* loadPlace;
    const char* savePlace;

    // The steps; nullptr where the output takes no part. load reads the old file, which the
    // main flow has found there and opened (file), into the run. begin and end open and finish the output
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
    // only when such an output is on.
    bool takesAccess;
    // The setup screen's question for the switch (the path's field follows it) and its place
    // among the questions, 0 first; keelswap-config's option for the switch ("--OPTION") and
    // the path ("--OPTION-path"), with their help.
    const char* setupQuestion;
    int setupPlace;
    const char* option;
    const char* switchHelp;
    const char* pathHelp;

    bool On(const config::ConfigBlock& settings) const { return settings.*make != 0; }
    std::string Path(const config::ConfigBlock& settings) const { return (settings.*path).Get(); }
};

// Every output, in the order of a run.
std::span<const Output> Outputs();
// Every output, in the order the setup screen asks for them (and keelswap-config lists them).
std::vector<const Output*> OutputsInSetupOrder();

}  // namespace convert
