// SPDX-License-Identifier: MIT
#include "app/json_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/visible_text.h"
#include "base/visible_text.h"
#include "convert/imail_area.h"
#include "host/files/dos_path.h"

namespace app {
namespace {

using nlohmann::json;

// Turns the results of one run into a single line of JSON. The parts of the run come as pointers
// that may be null when the run did not get that far, and each section is written from those that
// are there. A converting run gets its input, outputs and warnings, an undo what it put back, a
// list the kept generations, and a run that stopped an error besides. Paths and messages are made
// printable before they go in, so the final dump meets only text. Nothing is kept between calls.
constexpr int SchemaVersion = 1;

// A path into object: "path", and "escaped" where it had to be.
void PutPath(json& object, const std::string& path) {
    // Both keys are written every time; "escaped" is true when the path shown differs from the
    // real one, which tells a reader not to use it as a file name as it stands.
    const std::string shown = base::VisibleHost(path);
    object["path"] = shown;
    object["escaped"] = shown != path;
}

json Kept(const host::Generation& generation) {
    // Starting from an explicit array makes a generation without outputs come out as [] and not as
    // null.
    json outputs = json::array();
    for (const host::KeptOutput& o : generation.outputs) {
        json output = {{"name", o.name}};
        PutPath(output, o.target);
        outputs.push_back(std::move(output));
    }
    return outputs;
}

// "report" is what remains: ParseArguments accepts --json only beside --dry-run, --report or
// --undo, and refuses --report together with --dry-run. --list needs --undo, so it is only looked
// at there.
const char* Command(const Arguments& args) {
    if (args.undo) return args.list ? "list" : "undo";
    return args.dryRun ? "dry-run" : "report";
}

}  // namespace

std::string JsonDocument(const JsonRun& run) {
    json doc = {{"schema", SchemaVersion}, {"command", Command(run.args)}, {"exit", run.exitCode}};
    const bool converts = !run.args.undo;
    // Without settings there is no path to name, and the key "imailAr" is left out altogether.
    // "outputs" and "warnings" are there for every converting run, if need be as empty arrays.
    if (converts && run.settings != nullptr) {
        // "674-byte", or the release of the later layout: "1.60", "1.70".
        const convert::ImailLayout layout =
            run.conversion != nullptr ? run.conversion->Layout : convert::ImailLayout::Record674;
        // Without a conversion the layout falls back to Record674, so "layout" and "recordSize"
        // describe the input only when a conversion is present.
        const convert::LayoutInfo& info = convert::InfoOf(layout);
        json areas = {{"layout", layout == convert::ImailLayout::Record674 ? std::string("674-byte")
                                                                           : std::string(info.name)},
                      {"recordSize", info.recordSize},
                      {"areasRead", run.warnings != nullptr ? run.warnings->AreasSeen() : 0},
                      {"areasSkipped", run.conversion != nullptr ? run.conversion->SkippedAreas : 0}};
        PutPath(areas, host::ResolveDosPath(run.settings->ImailArPath.Get()));
        doc["imailAr"] = std::move(areas);
    }
    if (converts) {
        json outputs = json::array();
        if (run.outcome != nullptr) {
            for (const convert::OutputChange& o : run.outcome->outputs) {
                json output = {{"name", o.name}, {"changes", o.differs}, {"changed", o.changed}};
                PutPath(output, o.path);
                // The key is absent, not null, when the output has no line count.
                if (o.lines) output["lines"] = *o.lines;
                outputs.push_back(std::move(output));
            }
        }
        doc["outputs"] = std::move(outputs);
        json warnings = json::array();
        if (run.warnings != nullptr) {
            // These warnings need no settings, so they are listed even when the run has none, and
            // they come first. The empty tags and boards give every warning the same five keys.
            for (const convert::AreaWarnings::HostWarning& w : run.warnings->HostWarnings()) {
                warnings.push_back({{"name", std::string(convert::NameOf(w.kind))},
                                    {"text", base::VisibleHost(w.text)},
                                    {"tags", json::array()},
                                    {"boards", json::array()},
                                    {"ignored", convert::IsIgnored(run.args.ignored, w.kind)}});
            }
        }
        // List needs the settings, hence the second condition. These texts and tags go through
        // VisibleCp437, unlike the host's warnings above. Ignored kinds are still listed and only
        // marked.
        if (run.warnings != nullptr && run.settings != nullptr) {
            for (const convert::Warning& w : run.warnings->List(*run.settings)) {
                json tags = json::array();
                for (const std::string& tag : w.tags)
                    tags.push_back(VisibleCp437(tag));
                warnings.push_back({{"name", std::string(convert::NameOf(w.kind))},
                                    {"text", VisibleCp437(w.text)},
                                    {"tags", std::move(tags)},
                                    {"boards", w.boards},
                                    {"ignored", convert::IsIgnored(run.args.ignored, w.kind)}});
            }
        }
        doc["warnings"] = std::move(warnings);
    }
    if (run.outcome != nullptr && run.outcome->undone) {
        const UndoneRun& u = *run.outcome->undone;
        doc["undone"] = {{"when", u.when},
                         {"whenUtc", u.generation.when},
                         {"outputs", Kept(u.generation)},
                         {"left", u.left}};
    }
    if (run.args.list && run.outcome != nullptr) {
        json generations = json::array();
        for (const KeptRun& k : run.outcome->kept) {
            json g = {{"when", k.when},
                      {"whenUtc", k.generation.when},
                      {"keep", k.generation.keep},
                      {"undoable", k.undoable},
                      {"outputs", Kept(k.generation)}};
            // "why" is present only for a generation that cannot be undone.
            if (!k.undoable) {
                g["why"] = base::VisibleHost(k.why);
            }
            generations.push_back(std::move(g));
        }
        doc["generations"] = std::move(generations);
    }
    // A stop takes precedence over the failure text, for the message as well as for the number;
    // without a stop the number is the run's exit code.
    if (run.stop != nullptr || !run.failure.empty()) {
        std::string text = base::VisibleHost(run.stop != nullptr ? run.stop->detail : run.failure);
        // A stop without a detail gets a made-up line with the code padded to three digits, so 5
        // becomes "Runtime error 005 at", followed by the place. snprintf cuts it to the 63
        // characters that fit.
        if (text.empty() && run.stop != nullptr) {
            char line[64];
            std::snprintf(line, sizeof line, "Runtime error %03d at %s.", run.stop->exitCode,
                          run.stop->place);
            text = line;
        }
        json error = {{"number", run.stop != nullptr ? run.stop->exitCode : run.exitCode}, {"text", text}};
        // The key is always there, null when there is no stop or its place is empty. Both branches
        // are wrapped in json because the two sides of ?: need a common type.
        error["place"] =
            run.stop != nullptr && run.stop->place[0] != '\0' ? json(run.stop->place) : json(nullptr);
        doc["error"] = std::move(error);
    }
    // Every text in it is valid UTF-8 already; the handler only keeps a fault from throwing.
    return doc.dump(-1, ' ', true, json::error_handler_t::replace) + "\n";
}

}  // namespace app
