// SPDX-License-Identifier: MIT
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
    // A switch sets a flag; an option with a value (valueName not empty) sets a text.
    bool Arguments::*sets;
    std::string Arguments::*value;
    std::string_view valueName;
    std::string_view help;
    // Stands alone on the command line.
    bool alone = false;
};

// One entry per accepted argument, in the order the usage lists them.
constexpr Option Options[] = {
    {{"/C"}, &Arguments::setup, nullptr, "", "show the setup screens again before converting"},
    {{"--dry-run"},
     &Arguments::dryRun,
     nullptr,
     "",
     "convert without writing: report what a run would change"},
    {{"--log"}, nullptr, &Arguments::logFile, "FILE", "append the run to the log FILE, timestamped"},
    {{"--strict"}, &Arguments::strict, nullptr, "", "stop on any warning, nothing written (exit 65)"},
    {{"--help", "-h", "/?", "/H"}, &Arguments::help, nullptr, "", "show this text", true},
    {{"--version"}, &Arguments::version, nullptr, "", "show the version", true},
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
    Arguments& args = parsed.arguments;
    std::array<bool, std::size(Options)> given{};
    auto fail = [&](std::string error) {
        parsed.error = "keelswap: " + std::move(error);
        return parsed;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::string_view value;
        bool valueAttached = false;
        if (const size_t eq = argument.find('=');
            argument.starts_with("--") && eq != std::string_view::npos) {
            value = argument.substr(eq + 1);
            argument = argument.substr(0, eq);
            valueAttached = true;
        }
        size_t found = std::size(Options);
        for (size_t k = 0; k < std::size(Options); ++k) {
            if (Matches(Options[k], argument)) found = k;
        }
        if (found == std::size(Options)) return fail("unknown argument " + Quoted(argv[i]));
        const Option& option = Options[found];
        if (given[found]) return fail(Quoted(argument) + " is given twice");
        given[found] = true;
        if (option.value == nullptr) {
            if (valueAttached) return fail(Quoted(argument) + " takes no value");
            args.*(option.sets) = true;
            continue;
        }
        if (!valueAttached) {
            if (i + 1 >= argc) return fail(Quoted(argument) + " needs a " + std::string(option.valueName));
            value = argv[++i];
        }
        if (value.empty()) return fail(Quoted(argument) + " needs a " + std::string(option.valueName));
        args.*(option.value) = std::string(value);
    }
    const int count = static_cast<int>(std::count(given.begin(), given.end(), true));
    for (size_t k = 0; k < std::size(Options); ++k) {
        if (given[k] && Options[k].alone && count > 1)
            return fail(Quoted(Options[k].spellings[0]) + " takes no other argument");
    }
    if (args.setup && args.dryRun) return fail("\"/C\" and \"--dry-run\" do not go together");
    return parsed;
}

std::string UsageText() {
    std::string text =
        "Usage: keelswap [/C | --dry-run] [--log FILE] [--strict]\n"
        "Writes the message areas of IMAIL.AR into MESSAGES.RA, CONFIG.BBS, FOLDER.SYS and AREAS.BBS.\n";
    for (const Option& option : Options) {
        std::string names;
        for (std::string_view spelling : option.spellings) {
            if (spelling.empty()) continue;
            if (!names.empty()) names += ", ";
            names += spelling;
        }
        if (!option.valueName.empty()) names += " " + std::string(option.valueName);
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
