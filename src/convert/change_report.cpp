#include "convert/change_report.h"

#include <cstdint>
#include <optional>

#include "convert/outputs.h"
#include "host/files/dos_file.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"

namespace convert {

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

std::string Heading(const char* name, const std::string& dosPath) {
    return "  " + std::string(name) + " (" + host::ShownPath(host::ResolveDosPath(dosPath)) + "): ";
}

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
    return line + ", " + stay + " stay as they are";
}

std::string ReportChanges(Conversion& run, const BoardTables& loaded) {
    std::string report = "Dry run: nothing was written. What a run would do:\n";
    const size_t heading = report.size();
    for (const Output& output : Outputs()) {
        if (output.On(run.Settings)) report += output.report(run, loaded, output) + "\n";
    }
    if (report.size() == heading) report += "  nothing: every output is switched off\n";
    return report;
}

}  // namespace convert
