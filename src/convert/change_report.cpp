#include "convert/change_report.h"

#include <cstring>
#include <optional>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "convert/conversion.h"
#include "host/files/dos_file.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"

namespace convert {
namespace {

// The report's verbs: what a dry run foresees, or what a real run did.
struct Words {
    const char* heading;
    const char* created;       // "would be created"
    const char* change;        // "would change" (the file)
    const char* stays;         // "would stay as it is"
    const char* boardChange;   // "boards 1-3 would change"
    const char* othersStay;    // "197 stay as they are"
    const char* othersStayed;  // "the operator's 3 other folders stay"
    const char* moved;         // "(the records would move)"
};
constexpr Words Foreseen = {"Dry run: nothing was written. What a run would do:\n",
                            "would be created",
                            "would change",
                            "would stay as it is",
                            "would change",
                            "stay as they are",
                            "other folders stay",
                            "(the records would move)"};
constexpr Words Done = {"What this run did:\n",
                        "was created",
                        "changed",
                        "stayed as it was",
                        "changed",
                        "stayed as they were",
                        "other folders stayed",
                        "(the records moved)"};

// "1-3, 7, 9-12".
std::string NumberList(const std::vector<int>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

// The output's name and the file it stands for, as the lines of the report begin.
std::string Heading(const char* name, const std::string& dosPath) {
    return "  " + std::string(name) + " (" + host::ShownPath(host::ResolveDosPath(dosPath)) + "): ";
}

template <typename Table>
std::vector<int> ChangedRecords(const Table& before, const Table& after, int first) {
    std::vector<int> changed;
    for (size_t i = 0; i < std::size(after.Records); ++i) {
        if (std::memcmp(&before.Records[i], &after.Records[i], sizeof after.Records[i]) != 0)
            changed.push_back(first + static_cast<int>(i));
    }
    return changed;
}

// The line of a file of fixed size that holds one table of boards; changed tells whether
// its bytes differ from the old file's.
std::string BoardsLine(const Words& w, const char* name, const std::string& dosPath,
                       const std::vector<int>& changed, size_t fileSize, bool& differs) {
    std::string line = Heading(name, dosPath);
    const std::optional<uint64_t> oldSize = host::DosFileSize(dosPath);
    const std::string stay = std::to_string(HighestBoard - static_cast<int>(changed.size()));
    differs = !(oldSize && changed.empty() && *oldSize == fileSize);
    if (!oldSize && changed.empty()) return line + w.created + ", every board empty";
    if (!oldSize) return line + w.created + "; boards " + NumberList(changed) + " filled, " + stay + " empty";
    if (!differs) return line + w.stays + "; no board " + w.boardChange;
    line += std::string(w.change) + "; ";
    line += changed.empty() ? std::string("no board ") + w.boardChange
                            : "boards " + NumberList(changed) + " " + w.boardChange;
    return line + ", " + stay + " " + w.othersStay;
}

std::string MessagesRaLine(const Conversion& run, const BoardTables& loaded, const Words& w, bool& differs) {
    const RaBoardTable& now = run.Tables.RaBoards;
    return BoardsLine(w, "MESSAGES.RA", config::TheConfig.MessagesRaPath.Get(),
                      ChangedRecords(loaded.RaBoards, now, 1), sizeof now, differs);
}

std::string ConfigBbsLine(const Conversion& run, const BoardTables& loaded, const Words& w, bool& differs) {
    const ConfigBbsImage& now = run.Tables.ConfigBbs;
    return BoardsLine(w, "CONFIG.BBS", config::TheConfig.ConfigBbsPath.Get(),
                      ChangedRecords(loaded.ConfigBbs.Boards, now.Boards, 1), sizeof now, differs);
}

// The old file's bytes, empty when there is none; read as the save reads it.
std::vector<uint8_t> OldBytes(const std::string& dosPath) {
    std::vector<uint8_t> bytes;
    host::DosFile file;
    if (!file.OpenExisting(dosPath).Failed()) base::CheckDos(file.ReadRest(bytes), "SaveFolderSys");
    return bytes;
}

std::string FolderSysLine(const Conversion& run, const BoardTables& loaded, const Words& w, bool& differs) {
    const std::string path = config::TheConfig.FolderSysPath.Get();
    size_t others = 0;
    const std::vector<uint8_t> bytes = MakeFolderSysBytes(run.Tables.Folders, others);
    std::vector<int> added, changed;
    size_t kept = 0;
    for (int n = 0; n <= HighestBoard; ++n) {
        const FolderRecord& now = run.Tables.Folders[n];
        const FolderRecord& before = loaded.Folders[n];
        if (now.TitleEmpty()) continue;
        if (before.TitleEmpty()) {
            added.push_back(n);
        } else if (std::memcmp(&now, &before, sizeof now) != 0) {
            changed.push_back(n);
        } else {
            ++kept;
        }
    }
    std::string line = Heading("FOLDER.SYS", path);
    const std::string otherFolders = "the operator's " + std::to_string(others) + " " + w.othersStayed;
    const bool exists = host::DosFileSize(path).has_value();
    differs = true;
    if (!exists && added.empty()) return line + w.created + ", holding no folder";
    if (!exists) return line + w.created + "; board folders " + NumberList(added) + " added";
    if (bytes == OldBytes(path)) {
        differs = false;
        return line + w.stays + "; " + std::to_string(kept) + " board folders and " + otherFolders;
    }
    line += std::string(w.change) + "; ";
    if (added.empty() && changed.empty()) line += std::string("no board folder added or changed ") + w.moved;
    if (!added.empty()) line += "board folders " + NumberList(added) + " added";
    if (!added.empty() && !changed.empty()) line += " and ";
    if (!changed.empty()) line += (added.empty() ? "board folders " : "") + NumberList(changed) + " changed";
    return line + "; " + std::to_string(kept) + " " + w.othersStay + ", and " + otherFolders;
}

std::string AreasBbsLine(const Conversion& run, const Words& w, bool& differs) {
    const AreasBbsComparison& c = run.AreasBbs.compared;
    const std::string line = Heading("AREAS.BBS", config::TheConfig.AreasBbsPath.Get());
    const std::string lines = std::to_string(c.lines) + " lines";
    differs = !(c.oldExists && c.same);
    if (!c.oldExists) return line + w.created + " with " + lines;
    return line + (c.same ? std::string(w.stays) + ", " : std::string(w.change) + ", with ") + lines;
}

// The heading and one line per switched-on output.
ChangeReport Report(const Conversion& run, const BoardTables& loaded, const Words& w) {
    const config::ConfigBlock& cfg = config::TheConfig;
    ChangeReport report{w.heading, false};
    const auto add = [&report](std::string line, bool differs) {
        report.text += line + "\n";
        report.changes |= differs;
    };
    bool differs = false;
    if (cfg.MakeMessagesRa != 0) add(MessagesRaLine(run, loaded, w, differs), differs);
    if (cfg.MakeConfigBbs != 0) add(ConfigBbsLine(run, loaded, w, differs), differs);
    if (cfg.MakeFolderSys != 0) add(FolderSysLine(run, loaded, w, differs), differs);
    if (cfg.MakeAreasBbs != 0) add(AreasBbsLine(run, w, differs), differs);
    if (!cfg.MakeMessagesRa && !cfg.MakeConfigBbs && !cfg.MakeFolderSys && !cfg.MakeAreasBbs)
        report.text += "  nothing: every output is switched off\n";
    return report;
}

}  // namespace

ChangeReport ReportChanges(Conversion& run, const BoardTables& loaded) {
    const config::ConfigBlock& cfg = config::TheConfig;
    // The saves' checks and log lines, in their order.
    if (cfg.MakeMessagesRa != 0) {
        run.Log.Line(" \xFE Comparing NEW areas with MESSAGES.RA");
        base::CheckDos(host::CheckReplaceable(cfg.MessagesRaPath.Get()), "SaveMessagesRa");
    }
    if (cfg.MakeConfigBbs != 0) {
        run.Log.Line(" \xFE Comparing NEW areas with CONFIG.BBS");
        base::CheckDos(host::CheckReplaceable(cfg.ConfigBbsPath.Get()), "SaveConfigBbs");
    }
    if (cfg.MakeFolderSys != 0) {
        run.Log.Line(" \xFE Comparing NEW areas with FOLDER.SYS ");
        base::CheckDos(host::CheckReplaceable(cfg.FolderSysPath.Get()), "SaveFolderSys");
    }
    return Report(run, loaded, Foreseen);
}

std::string ReportDone(const Conversion& run, const BoardTables& loaded) {
    return Report(run, loaded, Done).text;
}

}  // namespace convert
