// SPDX-License-Identifier: MIT
#include "app/kept_generations.h"

#include <map>
#include <memory>

#include "base/run_stop.h"
#include "base/visible_text.h"
#include "host/files/file_failure.h"
#include "host/files/generations.h"
#include "host/files/replacing_file.h"
#include "host/files/trusted_walk.h"
#include "host/system/clock.h"
#include "host/system/signals.h"
#include "host/system/system_calls.h"

namespace app {
namespace {

// Keeps the old files that a run replaced, lists what is kept and puts the newest generation back.
// KeepThisRun works on a set already committed, turning its kept links into a recorded generation;
// UndoNewestGeneration writes the kept bytes into a new set, commits that and removes the
// generation. ListKeptRuns foretells the same chain of undos and changes nothing, carrying the
// contents each undo would leave from one generation to the next. Generations come oldest first,
// so back() is the newest wherever one is picked.
constexpr const char* KeepPlace = "KeepGeneration";
constexpr const char* UndoPlace = "Undo";

// Called on the way to a stop, so the result of the unlink is dropped: the failure that led here
// is the one to report. An entry with an empty keptLink has nothing to remove.
void DropKeptLinks(host::ReplacementSet& set) {
    for (const host::ReplacementSet::Entry& e : set.Entries()) {
        if (!e.keptLink.empty())
            (void)host::System().Unlinkat(e.file->Place().dir.Get(), e.keptLink.c_str(), 0);
    }
}

// The generations beside the program file, oldest first; a failure stops the run at place.
// withFiles: only those that kept files, not one that records the count alone.
std::vector<host::Generation> Generations(const std::string& runFiles, const char* place,
                                          bool withFiles = false,
                                          host::Listing listing = host::Listing::Now) {
    std::vector<host::Generation> generations;
    base::CheckDos(host::ListGenerations(runFiles, generations, listing), place);
    if (withFiles) std::erase_if(generations, [](const host::Generation& g) { return g.outputs.empty(); });
    return generations;
}

// Why a kept generation cannot be put back once the newer ones are: the file its run wrote
// (expected: as the undos of the newer ones leave it, else as it is now) or its kept file is
// not what the manifest records. Empty when it can be. expected gets the files as this undo
// would leave them.
std::string WhyNotUndoable(const host::Generation& g, std::map<std::string, std::string>& expected) {
    for (const host::KeptOutput& o : g.outputs) {
        const std::string named = o.name + " (" + o.target + ")";
        host::FilePlace place;
        if (base::DosResult walked = host::WalkToPlace(o.target, host::PathStyle::Host, "put back", place);
            walked.Failed())
            return named + " cannot be reached: " + walked.note;
        std::string written;
        // Two generations may hold the same target. Once the newer has passed, expected holds its
        // kept hash, and the older passes if the hash its run wrote equals that one, not that of
        // the file there now.
        if (const auto found = expected.find(o.target); found != expected.end()) {
            written = found->second;
        } else {
            if (!place.exists) return named + " is not there any more";
            host::FileState now;
            if (base::DosResult read = host::StateOf(place.dir.Get(), place.name, o.target, now);
                read.Failed())
                return named + " cannot be read: " + read.note;
            written = now.sha256;
        }
        // The target is compared by content alone; a changed owner or time does not block the
        // undo.
        if (written != o.written.sha256)
            return named +
                   " is not the file that run wrote (a later run that kept nothing, or an edit, changed it)";
        host::FileState kept;
        const std::string keptPath = host::ShownPath(place.dirPath + "/" + o.keptName);
        if (base::DosResult read = host::StateOf(place.dir.Get(), o.keptName, keptPath, kept); read.Failed())
            return "the kept file " + keptPath + " of " + o.name +
                   " is gone or not the one kept: " + read.note;
        // Equal content is not enough for the kept file: a copy under the same name has another
        // inode and is refused.
        if (kept.inode != o.kept.inode || kept.device != o.kept.device || kept.owner != o.kept.owner ||
            kept.sha256 != o.kept.sha256)
            return "the kept file " + keptPath + " of " + o.name +
                   " is not the one kept (another file, owner or content)";
        // Entered output by output, so a generation refused at its second output has already
        // entered its first. ListKeptRuns therefore asks about no older generation after a
        // refusal.
        expected[o.target] = o.kept.sha256;
    }
    return {};
}

}  // namespace

int GenerationsToKeep(const std::string& runFiles, const std::optional<int>& backups) {
    // An explicit 0 is an answer too and returns here, before a manifest is read.
    if (backups) return *backups;
    // Before the run keeps anything: the directory as the run listed it.
    const std::vector<host::Generation> generations =
        Generations(runFiles, KeepPlace, false, host::Listing::AsTheRunListed);
    if (generations.empty()) return 0;
    // A manifest of the first kind records no count: the board keeps as many as it has.
    const int recorded = generations.back().keep;
    // The list is unfiltered, so a manifest that records the count alone can be the newest and
    // supply it. With three generations whose newest has keep 0 the answer is 3; with keep 5 it is
    // 5.
    return recorded > 0 ? recorded : static_cast<int>(generations.size());
}

size_t EndKeeping(const std::string& runFiles) {
    // Unfiltered on purpose of the result: a count-only manifest left behind would make
    // GenerationsToKeep start the keeping again on the next run without --backups.
    const std::vector<host::Generation> generations = Generations(runFiles, KeepPlace);
    for (const host::Generation& g : generations)
        host::RemoveGeneration(runFiles, g);
    return generations.size();
}

std::vector<KeptRun> ListKeptRuns(const std::string& runFiles) {
    const std::vector<host::Generation> generations = Generations(runFiles, UndoPlace, true);
    std::vector<KeptRun> runs;
    std::map<std::string, std::string> expected;
    bool blocked = false;
    // Newest first is needed for the check as well as for the display, because expected must
    // already hold what the newer undos leave.
    for (auto g = generations.rbegin(); g != generations.rend(); ++g) {
        KeptRun run{*g, host::LocalTimeOf(g->when), false, {}};
        // Of three runs with the second refused, the third gets this fixed reason unchecked, since
        // expected no longer describes a state that undos can reach.
        if (blocked) {
            run.why = "a newer kept run cannot be undone first";
        } else {
            run.why = WhyNotUndoable(*g, expected);
            run.undoable = run.why.empty();
            blocked = !run.undoable;
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::string KeptRunsText(const std::string& runFiles, const std::vector<KeptRun>& runs) {
    if (runs.empty())
        return "No kept generation beside " + host::ShownPath(runFiles) +
               " (runs keep them with --backups N)\n";
    // front() is the newest run. A manifest without a count gives 0 there, and the number of runs
    // listed stands in for it.
    std::string text = "Kept generations, newest first (" +
                       std::to_string(runs.front().generation.keep > 0 ? runs.front().generation.keep
                                                                       : static_cast<int>(runs.size())) +
                       " kept at most):\n";
    for (size_t i = 0; i < runs.size(); ++i) {
        const KeptRun& r = runs[i];
        text += "  " + std::to_string(i + 1) + ". the run of " + base::VisibleHost(r.when) + " replaced:\n";
        for (const host::KeptOutput& o : r.generation.outputs)
            text += "       " + o.name + " (" + base::VisibleHost(o.target) + ")\n";
        text += r.undoable ? std::string(i == 0 ? "     can be undone\n"
                                                : "     can be undone after the newer ones\n")
                           : "     cannot be undone: " + base::VisibleHost(r.why) + "\n";
    }
    return text;
}
void KeepThisRun(host::ReplacementSet& set, const std::string& runFiles, int keep) {
    host::Generation generation;
    for (const host::ReplacementSet::Entry& e : set.Entries()) {
        if (e.keptLink.empty()) continue;
        const host::FilePlace& place = e.file->Place();
        host::KeptOutput output;
        output.name = e.name;
        output.target = host::ShownPath(place.Path());
        output.keptName = e.keptLink;
        // The link holds the old file and the target's name now holds the new one. Both states are
        // recorded, since a later undo compares the two files with them.
        base::DosResult kept = host::StateOf(place.dir.Get(), e.keptLink, output.target, output.kept);
        base::DosResult written = host::StateOf(place.dir.Get(), place.name, output.target, output.written);
        if (kept.Failed() || written.Failed()) {
            // The links go first, because CheckDos ends this function and no manifest would name
            // them afterwards.
            DropKeptLinks(set);
            base::CheckDos(kept.Failed() ? kept : written, KeepPlace);
        }
        generation.outputs.push_back(std::move(output));
    }
    // A run that replaced nothing records the count alone, where nothing records it yet.
    if (generation.outputs.empty()) {
        // The older manifests are read unfiltered, so one that records the count alone also
        // suffices and no second is added.
        std::vector<host::Generation> older;
        base::CheckDos(host::ListGenerations(runFiles, older), KeepPlace);
        if (!older.empty()) return;
    }
    if (base::DosResult kept = host::KeepGeneration(runFiles, generation, keep); kept.Failed()) {
        DropKeptLinks(set);
        base::CheckDos(kept, KeepPlace);
    }
}

std::vector<std::string> NewestGenerationDirectories(const std::string& runFiles) {
    std::vector<host::Generation> generations;
    std::vector<std::string> directories;
    if (host::ListGenerations(runFiles, generations).Failed()) return directories;
    std::erase_if(generations, [](const host::Generation& g) { return g.outputs.empty(); });
    if (generations.empty()) return directories;
    for (const host::KeptOutput& o : generations.back().outputs) {
        const size_t slash = o.target.rfind('/');
        // "/bbs/areas.dat" gives "/bbs", while "/areas.dat" has its slash at 0 and gives "/"
        // instead of an empty name. Two outputs in one directory give it twice.
        directories.push_back(slash == 0 ? "/" : o.target.substr(0, slash));
    }
    return directories;
}

UndoneRun UndoNewestGeneration(const std::string& program, convert::LogSink& log) {
    const std::vector<host::Generation> generations = Generations(program, UndoPlace, true);
    if (generations.empty()) {
        throw base::RunStop{NothingToUndo, "",
                            "nothing to undo: no run kept a generation beside " + host::ShownPath(program) +
                                " (runs keep them with --backups N); nothing changed"};
    }
    // A reference into generations, used down to the end of the function, so that vector must not
    // change.
    const host::Generation& newest = generations.back();
    const std::string when = host::LocalTimeOf(newest.when);
    std::vector<std::vector<uint8_t>> keptBytes;
    // Fills keptBytes in the order of newest.outputs, which the loop below relies on for its
    // index. The start of the note chooses the kind of stop, so its wording matters to the code.
    if (base::DosResult checked = host::CheckGeneration(newest, keptBytes); checked.Failed()) {
        // A file not as recorded is the undo's own refusal; anything else failed on the way.
        if (checked.note.rfind("cannot undo", 0) == 0) throw base::RunStop{checked.code, "", checked.note};
        base::CheckDos(checked, UndoPlace);
    }
    host::ReplacementSet set;
    for (size_t i = 0; i < newest.outputs.size(); ++i) {
        const host::KeptOutput& o = newest.outputs[i];
        log.Line(" \xFE Putting back " + o.name + " as it was before the run of " + when);
        auto file = std::make_unique<host::ReplacingFile>();
        base::CheckDos(file->BeginHostPath(o.target), UndoPlace);
        // Owner, group and mode come from the record of the kept file, not from the file now at
        // the target.
        file->GiveOwnerAndMode(o.kept.owner, o.kept.group, o.kept.mode);
        base::CheckDos(file->Write(keptBytes[i].data(), keptBytes[i].size()), UndoPlace);
        // Each file is finished here but goes into place with Commit, so a failure at a later
        // output stops the run before the set is committed.
        base::CheckDos(file->Finish(), UndoPlace);
        set.Add(std::move(file), o.name, UndoPlace);
    }
    // A terminating signal waits until the generation is put back and gone.
    host::HeldTerminatingSignals held;
    set.JournalAt(host::JournalPath(program));
    const host::ReplacementSet::Outcome committed = set.Commit();
    // A signal reported by Commit came before the first rename, so the process can end at once.
    // One that arrives later is taken below, after the files are in place.
    if (committed.signal != 0) host::EndBySignal(committed.signal);
    if (committed.result.Failed())
        throw base::RunStop{committed.result.code, committed.place, committed.result.note};
    // Removed after the commit has succeeded: after a failed one the generation is still there for
    // another undo.
    host::RemoveGeneration(program, newest);
    // The last one undone: the count stays recorded, so that the board still keeps them (a
    // failure here loses the count alone, which the next --backups N records again).
    if (generations.size() == 1 && newest.keep > 0) {
        // Left without outputs, it records the count alone. The list was filtered, so a size of 1
        // above means that no other generation with files remains.
        host::Generation count;
        (void)host::KeepGeneration(program, count, newest.keep);
    }
    // Signal 15 gives exit code 143. The stop leaves before the report is built, and carries the
    // signal so that ProgramMain can end by it once the log is closed.
    if (const int sig = host::TakeHeldSignal(); sig != 0)
        throw base::RunStop{
            128 + sig, "",
            std::string("the new set is in place; ended by ") + host::TerminatingSignalName(sig), sig};
    // The generation is copied, as the result outlives the vector that newest refers to. With
    // three generations at the start, left is 2.
    UndoneRun undone{{}, newest, when, generations.size() - 1};
    std::string& report = undone.report;
    report = "Undo: put back what the run of " + base::VisibleHost(when) + " replaced:\n";
    for (const host::KeptOutput& o : newest.outputs)
        report += "  " + o.name + " (" + base::VisibleHost(o.target) + "): as it was before that run\n";
    report += std::to_string(undone.left) + " older kept generation" + (undone.left == 1 ? "" : "s") +
              " left\n"
              "The next run converts IMAIL.AR again and writes what this undo took back, unless\n"
              "IMAIL.AR is fixed first.\n";
    return undone;
}

}  // namespace app
