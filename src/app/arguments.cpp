#include "app/arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/strings.h"

namespace app {
namespace {

struct Option {
    // Unused ones empty. A DOS-style switch (/C, /?) matches in either case; the dashed
    // forms only as written.
    std::array<std::string_view, 4> spellings;
    bool Arguments::*sets;
    std::string_view help;
};

// One entry per accepted argument, in the order the usage lists them.
constexpr Option Options[] = {
    {{"/C"}, &Arguments::setup, "show the setup screens again before converting"},
    {{"--dry-run"}, &Arguments::dryRun, "convert without writing: report what a run would change"},
    {{"--help", "-h", "/?", "/H"}, &Arguments::help, "show this text"},
    {{"--version"}, &Arguments::version, "show the version"},
};

bool Matches(const Option& option, std::string_view argument) {
    for (std::string_view spelling : option.spellings) {
        if (spelling.empty()) continue;
        if (spelling.front() == '/' ? base::UpperCase(argument) == spelling : argument == spelling)
            return true;
    }
    return false;
}

std::string Quoted(std::string_view argument) {
    return "\"" + std::string(argument) + "\"";
}

}  // namespace

ParsedArguments ParseArguments(int argc, const char* const* argv) {
    ParsedArguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i > 1) {
            parsed.error = "keelswap: takes one argument at most; " + Quoted(argument) + " is one too many";
            return parsed;
        }
        const Option* found = nullptr;
        for (const Option& option : Options) {
            if (Matches(option, argument)) found = &option;
        }
        if (found == nullptr) {
            parsed.error = "keelswap: unknown argument " + Quoted(argument);
            return parsed;
        }
        parsed.arguments.*(found->sets) = true;
    }
    return parsed;
}

std::string UsageText() {
    std::string text =
        "Usage: keelswap [/C | --dry-run]\n"
        "Writes the message areas of IMAIL.AR into MESSAGES.RA, CONFIG.BBS, FOLDER.SYS and AREAS.BBS.\n";
    for (const Option& option : Options) {
        std::string names;
        for (std::string_view spelling : option.spellings) {
            if (spelling.empty()) continue;
            if (!names.empty()) names += ", ";
            names += spelling;
        }
        std::string line = "  " + names;
        line.resize(std::max<size_t>(line.size() + 2, 24), ' ');
        text += line + std::string(option.help) + "\n";
    }
    text +=
        "The first run shows the setup screens and needs a terminal; later runs convert\n"
        "without a question, in a terminal or from cron, with the log on standard output.\n";
    return text;
}

}  // namespace app
