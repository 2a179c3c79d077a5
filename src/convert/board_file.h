#pragma once
// SPDX-License-Identifier: MIT
// The steps of the outputs that are one fixed-size file of boards, loaded whole and written
// whole (MESSAGES.RA and CONFIG.BBS), for the table of outputs (convert/outputs.h): the two
// differ only in their table of the run (Table, a member of BoardTables), the board records
// in it (BoardsOf) and the record an area makes (Make).

#include <memory>
#include <string>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "convert/change_report.h"
#include "convert/config_bbs.h"
#include "convert/conversion.h"
#include "convert/imail_area.h"
#include "convert/messages_ra.h"
#include "convert/outputs.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"

namespace convert {

// The exit code of a stop on an old file that is longer than what this program writes (bad
// data): such a file is another format (a newer RemoteAccess one, say), which cutting it to
// this program's size would destroy.
constexpr int LongerThanTableExitCode = 65;

// What each file holds as this program writes it, for the stop on a longer one.
inline std::string WhatItWrites(const RaBoardTable& table) {
    return "the " + host::WithThousands(sizeof table) + "-byte table of " + std::to_string(HighestBoard) +
           " boards";
}
inline std::string WhatItWrites(const ConfigBbsImage& image) {
    return host::WithThousands(sizeof image) + " bytes, its settings and the table of " +
           std::to_string(HighestBoard) + " boards";
}

// The board records of each table.
inline RaBoardTable& BoardsOf(RaBoardTable& table) {
    return table;
}
inline const RaBoardTable& BoardsOf(const RaBoardTable& table) {
    return table;
}
inline QbbsBoardTable& BoardsOf(ConfigBbsImage& image) {
    return image.Boards;
}
inline const QbbsBoardTable& BoardsOf(const ConfigBbsImage& image) {
    return image.Boards;
}

template <auto Table, auto Make>
struct BoardFile {
    // Replaces the run's table with the old file, which must be exactly as long: a shorter
    // one is error 100 at the load's place, a longer one stops the run with
    // LongerThanTableExitCode and the line "NAME is N bytes; this program writes ...; left as
    // it is".
    static void Load(Conversion& run, const Output& output, host::DosFile& file) {
        run.Log.Line(std::string(" \xFE Reading old areas from ") + output.name + " ");
        auto& table = run.Tables.*Table;
        if (file.Size() > sizeof table) {
            throw base::RunStop{LongerThanTableExitCode, "",
                                std::string(output.name) + " is " + host::WithThousands(file.Size()) +
                                    " bytes; this program writes " + WhatItWrites(table) + "; left as it is"};
        }
        base::CheckDos(file.ReadExact(&table, sizeof table), output.loadPlace);
        run.LoadedFiles[output.name] = file.KeepOpen();
    }
    // Fills board Board from the area with its group's access (boards 1 to 200; others change
    // nothing).
    static void Fill(Conversion& run, const Area& area, const config::GroupAccess& access) {
        auto& boards = BoardsOf(run.Tables.*Table);
        if (boards.Holds(area.Board())) boards.Put(area.Board(), Make(area, access));
    }
    // Writes the new file with the run's table and hands it, complete, to the run's set of
    // outputs; nothing is renamed yet.
    static void Save(Conversion& run, const Output& output) {
        run.Log.Line(std::string(" \xFE Writing NEW areas to ") + output.name);
        const auto& table = run.Tables.*Table;
        auto file = std::make_unique<host::ReplacingFile>();
        base::CheckDos(file->Begin(output.Path(run.Settings), TakeLoadedFile(run, output.name)),
                       output.savePlace);
        base::CheckDos(file->Write(&table, sizeof table), output.savePlace);
        base::CheckDos(file->Finish(), output.savePlace);
        run.Replacements.Add(std::move(file), output.name, output.savePlace);
    }
    // The report's line (in a dry run the save's checks first), then the boards that change.
    static std::string Report(Conversion& run, const BoardTables& loaded, const Output& output,
                              const ReportWords& words, OutputChange& change) {
        const std::string path = output.Path(run.Settings);
        if (words.dryRun) {
            run.Log.Line(std::string(" \xFE Comparing NEW areas with ") + output.name);
            base::CheckDos(host::CheckReplaceable(path), output.savePlace);
        }
        const auto& now = run.Tables.*Table;
        return BoardsLine(words, output.name, path, ChangedRecords(BoardsOf(loaded.*Table), BoardsOf(now), 1),
                          sizeof now, change);
    }
};

}  // namespace convert
