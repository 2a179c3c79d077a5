// SPDX-License-Identifier: MIT
#include "app/kept_generations.h"

#include <memory>

#include "base/run_stop.h"
#include "base/visible_text.h"
#include "host/files/file_failure.h"
#include "host/files/generations.h"
#include "host/files/replacing_file.h"
#include "host/system/system_calls.h"

namespace app {
namespace {

constexpr const char* KeepPlace = "KeepGeneration";
constexpr const char* UndoPlace = "Undo";

void DropKeptLinks(host::ReplacementSet& set) {
    for (const host::ReplacementSet::Entry& e : set.Entries()) {
        if (!e.keptLink.empty())
            (void)host::System().Unlinkat(e.file->Place().dir.Get(), e.keptLink.c_str(), 0);
    }
}

}  // namespace

void KeepThisRun(host::ReplacementSet& set, const std::string& runFiles, int keep) {
    host::Generation generation;
    for (const host::ReplacementSet::Entry& e : set.Entries()) {
        if (e.keptLink.empty()) continue;
        const host::FilePlace& place = e.file->Place();
        host::KeptOutput output;
        output.name = e.name;
        output.target = host::ShownPath(place.Path());
        output.keptName = e.keptLink;
        base::DosResult kept = host::StateOf(place.dir.Get(), e.keptLink, output.target, output.kept);
        base::DosResult written = host::StateOf(place.dir.Get(), place.name, output.target, output.written);
        if (kept.Failed() || written.Failed()) {
            DropKeptLinks(set);
            base::CheckDos(kept.Failed() ? kept : written, KeepPlace);
        }
        generation.outputs.push_back(std::move(output));
    }
    if (generation.outputs.empty()) return;
    if (base::DosResult kept = host::KeepGeneration(runFiles, generation, keep); kept.Failed()) {
        DropKeptLinks(set);
        base::CheckDos(kept, KeepPlace);
    }
}

std::vector<std::string> NewestGenerationDirectories(const std::string& runFiles) {
    std::vector<host::Generation> generations;
    std::vector<std::string> directories;
    if (host::ListGenerations(runFiles, generations).Failed() || generations.empty()) return directories;
    for (const host::KeptOutput& o : generations.back().outputs) {
        const size_t slash = o.target.rfind('/');
        directories.push_back(slash == 0 ? "/" : o.target.substr(0, slash));
    }
    return directories;
}

std::string UndoNewestGeneration(const std::string& program, convert::LogSink& log) {
    std::vector<host::Generation> generations;
    base::CheckDos(host::ListGenerations(program, generations), UndoPlace);
    if (generations.empty()) {
        throw base::RunStop{NothingToUndo, "",
                            "nothing to undo: no run kept a generation beside " + host::ShownPath(program) +
                                " (runs keep them with --backups N); nothing changed"};
    }
    const host::Generation& newest = generations.back();
    std::vector<std::vector<uint8_t>> keptBytes;
    if (base::DosResult checked = host::CheckGeneration(newest, keptBytes); checked.Failed()) {
        // A file not as recorded is the undo's own refusal; anything else failed on the way.
        if (checked.note.rfind("cannot undo", 0) == 0) throw base::RunStop{checked.code, "", checked.note};
        base::CheckDos(checked, UndoPlace);
    }
    host::ReplacementSet set;
    for (size_t i = 0; i < newest.outputs.size(); ++i) {
        const host::KeptOutput& o = newest.outputs[i];
        log.Line(" \xFE Putting back " + o.name + " as it was before the run of " + newest.when);
        auto file = std::make_unique<host::ReplacingFile>();
        base::CheckDos(file->BeginHostPath(o.target), UndoPlace);
        file->GiveOwnerAndMode(o.kept.owner, o.kept.group, o.kept.mode);
        base::CheckDos(file->Write(keptBytes[i].data(), keptBytes[i].size()), UndoPlace);
        base::CheckDos(file->Finish(), UndoPlace);
        set.Add(std::move(file), o.name, UndoPlace);
    }
    const host::ReplacementSet::Outcome committed = set.Commit();
    if (committed.result.Failed())
        throw base::RunStop{committed.result.code, committed.place, committed.result.note};
    host::RemoveGeneration(program, newest);
    std::string report = "Undo: put back what the run of " + base::VisibleHost(newest.when) + " replaced:\n";
    for (const host::KeptOutput& o : newest.outputs)
        report += "  " + o.name + " (" + base::VisibleHost(o.target) + "): as it was before that run\n";
    report += std::to_string(generations.size() - 1) + " older kept generation" +
              (generations.size() == 2 ? "" : "s") + " left\n";
    return report;
}

}  // namespace app
