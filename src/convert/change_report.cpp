#include "convert/change_report.h"

#include <cstring>
#include <optional>
#include <vector>

#include "base/run_stop.h"
#include "convert/conversion.h"
#include "host/files/dos_file.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"

namespace convert {
namespace {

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

// The line of a file of fixed size that holds one table of boards.
std::string BoardsLine(const char* name, const std::string& dosPath, const std::vector<int>& changed,
                       size_t fileSize) {
    std::string line = Heading(name, dosPath);
    const std::optional<uint64_t> oldSize = host::DosFileSize(dosPath);
    const std::string stay = std::to_string(HighestBoard - static_cast<int>(changed.size()));
    if (!oldSize && changed.empty()) return line + "would be created, every board empty";
    if (!oldSize)
        return line + "would be created; boards " + NumberList(changed) + " filled, " + stay + " empty";
    if (changed.empty() && *oldSize == fileSize) return line + "would stay as it is; no board would change";
    line += "would change; ";
    line += changed.empty() ? "no board would change" : "boards " + NumberList(changed) + " would change";
    line += ", " + stay + " stay as they are";
    if (*oldSize > fileSize) {
        line += "; the file would be cut from " + host::WithThousands(*oldSize) + " to " +
                host::WithThousands(fileSize) + " bytes";
    }
    return line;
}

std::string MessagesRaLine(Conversion& run, const BoardTables& loaded) {
    run.Log.Line(" \xFE Comparing NEW areas with MESSAGES.RA");
    const std::string path = run.Settings.MessagesRaPath.Get();
    base::CheckDos(host::CheckReplaceable(path), "SaveMessagesRa");
    const RaBoardTable& now = run.Tables.RaBoards;
    return BoardsLine("MESSAGES.RA", path, ChangedRecords(loaded.RaBoards, now, 1), sizeof now);
}

std::string ConfigBbsLine(Conversion& run, const BoardTables& loaded) {
    run.Log.Line(" \xFE Comparing NEW areas with CONFIG.BBS");
    const std::string path = run.Settings.ConfigBbsPath.Get();
    base::CheckDos(host::CheckReplaceable(path), "SaveConfigBbs");
    const ConfigBbsImage& now = run.Tables.ConfigBbs;
    return BoardsLine("CONFIG.BBS", path, ChangedRecords(loaded.ConfigBbs.Boards, now.Boards, 1), sizeof now);
}

// The old file's bytes, empty when there is none; read as the save reads it.
std::vector<uint8_t> OldBytes(const std::string& dosPath) {
    std::vector<uint8_t> bytes;
    host::DosFile file;
    if (!file.OpenExisting(dosPath).Failed()) base::CheckDos(file.ReadRest(bytes), "SaveFolderSys");
    return bytes;
}

std::string FolderSysLine(Conversion& run, const BoardTables& loaded) {
    run.Log.Line(" \xFE Comparing NEW areas with FOLDER.SYS ");
    const std::string path = run.Settings.FolderSysPath.Get();
    base::CheckDos(host::CheckReplaceable(path), "SaveFolderSys");
    size_t others = 0;
    const std::vector<uint8_t> bytes = MakeFolderSysBytes(run.Tables.Folders, path, others);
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
    const std::string otherFolders = "the operator's " + std::to_string(others) + " other folders stay";
    const bool exists = host::DosFileSize(path).has_value();
    if (!exists && added.empty()) return line + "would be created, holding no folder";
    if (!exists) return line + "would be created; board folders " + NumberList(added) + " added";
    if (bytes == OldBytes(path)) {
        return line + "would stay as it is; " + std::to_string(kept) + " board folders and " + otherFolders;
    }
    line += "would change; ";
    if (added.empty() && changed.empty()) line += "no board folder added or changed (the records would move)";
    if (!added.empty()) line += "board folders " + NumberList(added) + " added";
    if (!added.empty() && !changed.empty()) line += " and ";
    if (!changed.empty()) line += (added.empty() ? "board folders " : "") + NumberList(changed) + " changed";
    return line + "; " + std::to_string(kept) + " stay as they are, and " + otherFolders;
}

std::string AreasBbsLine(const Conversion& run) {
    const AreasBbsComparison& c = run.AreasBbs.compared;
    const std::string line = Heading("AREAS.BBS", run.Settings.AreasBbsPath.Get());
    const std::string lines = std::to_string(c.lines) + " lines";
    if (!c.oldExists) return line + "would be created with " + lines;
    return line + (c.same ? "would stay as it is, " : "would change, with ") + lines;
}

}  // namespace

std::string ReportChanges(Conversion& run, const BoardTables& loaded) {
    const config::ConfigBlock& cfg = run.Settings;
    std::string report = "Dry run: nothing was written. What a run would do:\n";
    const size_t heading = report.size();
    if (cfg.MakeMessagesRa != 0) report += MessagesRaLine(run, loaded) + "\n";
    if (cfg.MakeConfigBbs != 0) report += ConfigBbsLine(run, loaded) + "\n";
    if (cfg.MakeFolderSys != 0) report += FolderSysLine(run, loaded) + "\n";
    if (cfg.MakeAreasBbs != 0) report += AreasBbsLine(run) + "\n";
    if (report.size() == heading) report += "  nothing: every output is switched off\n";
    return report;
}

}  // namespace convert
