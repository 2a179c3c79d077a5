// SPDX-License-Identifier: MIT
#include "app/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "convert/imail_layout.h"
#include "convert/outputs.h"
#include "convert/settings_text.h"

namespace app {
namespace {

// Which other options an option may be given with.
enum class Company {
    Alone,      // nothing else (--help, --version)
    Setup,      // /C itself: only the options marked WithSetup
    WithSetup,  // any run option, /C too
    RunOnly,    // any run option but /C
};

// The values a number option takes: low to high, except one (none when below low).
using convert::NumberRange;

struct Option {
    // Unused ones empty. A DOS-style switch (/C, /?) matches in either case; the dashed
    // forms only as written, the value after a blank or after "=".
    std::array<std::string_view, 4> spellings;
    // Exactly one of the four member pointers is set in each entry of Options, and it decides how
    // ParseArguments treats the option. The parser tests text, kinds and number in that order and
    // takes whatever is left for a switch, so an entry with none of them would go through a null
    // sets.
    bool Arguments::*sets = nullptr;                       // a switch
    std::optional<int> Arguments::*number = nullptr;       // or an option with a number
    std::string Arguments::*text = nullptr;                // or an option with a text (a path)
    convert::IgnoredWarnings Arguments::*kinds = nullptr;  // or one with a warning's name, repeatable
    std::string_view valueName = {};                       // the value's name in the usage
    std::string_view choices = {};                         // a text's only values, "a|b|c"; empty: any
    NumberRange range = {};
    Company company = Company::RunOnly;
    std::string_view help = {};
};

// One entry per accepted argument, in the order the usage lists them.
constexpr Option Options[] = {
    {.spellings = {"/C"},
     .sets = &Arguments::setup,
     .company = Company::Setup,
     .help = "show the setup screens again before converting"},
    {.spellings = {"--dry-run"},
     .sets = &Arguments::dryRun,
     .help = "convert without writing: report what a run would change"},
    {.spellings = {"--report"},
     .sets = &Arguments::report,
     .help = "after the log, report what the run changed"},
    {.spellings = {"--changed-exit"},
     .number = &Arguments::changedExit,
     .valueName = "N",
     .range = {10, 63, 17},
     .help = "exit N (10-63, not 17), not 0, when an output changed"},
    {.spellings = {"--backups"},
     .number = &Arguments::backups,
     .valueName = "N",
     .range = convert::BackupsRange,
     .help = "keep the replaced files of the last N runs (0: no more)"},
    {.spellings = {"--undo"}, .sets = &Arguments::undo, .help = "put back what the newest kept run replaced"},
    {.spellings = {"--list"},
     .sets = &Arguments::list,
     .help = "with --undo: list the kept runs, change nothing"},
    {.spellings = {"--json"},
     .sets = &Arguments::json,
     .help = "the report as one JSON document on standard output"},
    {.spellings = {"--log"},
     .text = &Arguments::logFile,
     .valueName = "FILE",
     .company = Company::WithSetup,
     .help = "append the run to the log FILE, timestamped"},
    {.spellings = {"--settings"},
     .text = &Arguments::settingsFile,
     .valueName = "FILE",
     .company = Company::WithSetup,
     .help = "read every setting from the settings FILE"},
    {.spellings = {"--strict"},
     .sets = &Arguments::strict,
     .company = Company::WithSetup,
     .help = "stop on any warning, nothing written (exit 65)"},
    {.spellings = {"--ignore-warning"},
     .kinds = &Arguments::ignored,
     .valueName = "NAME",
     .company = Company::WithSetup,
     .help = "leave warnings [NAME] out of standard error and --strict"},
    {.spellings = {"--brief"},
     .sets = &Arguments::brief,
     .company = Company::WithSetup,
     .help = "log no line per area"},
    {.spellings = {"--wait"},
     .number = &Arguments::wait,
     .valueName = "S",
     .range = convert::WaitRange,
     .company = Company::WithSetup,
     .help = "wait up to S seconds (default 60) for a lock"},
    {.spellings = {"--not-as-root"},
     .sets = &Arguments::notAsRoot,
     .help = "refuse to run as root (exit 5), as a service does"},
    {.spellings = {"--imail-format"},
     .text = &Arguments::imailFormat,
     .valueName = "F",
     .choices = convert::ImailFormatChoices,
     .company = Company::WithSetup,
     .help = "read IMAIL.AR as 674-byte, 1.60 or 1.70 (1.75, 1.80) records"},
    {.spellings = {"--help", "-h", "/?", "/H"},
     .sets = &Arguments::help,
     .company = Company::Alone,
     .help = "show this text"},
    {.spellings = {"--version"},
     .sets = &Arguments::version,
     .company = Company::Alone,
     .help = "show the version"},
};

// The pairs of run options that mean nothing together, and why.
struct Conflict {
    // Clash compares first and second with spellings[0] of the table entries, so both must be
    // written as the entry's first spelling; another spelling would never match. Which of the two
    // stands first does not matter.
    std::string_view first, second, why;
};
constexpr Conflict Conflicts[] = {
    {"--undo", "--dry-run", "an undo checks every file before it changes one"},
    {"--undo", "--backups", "an undo keeps no generation of what it puts back"},
    {"--undo", "--report", "an undo prints its report anyway"},
    {"--report", "--dry-run", "a dry run prints its report anyway"},
    {"--undo", "--strict", "an undo reads no IMAIL.AR, so nothing can warn"},
    {"--undo", "--ignore-warning", "an undo reads no IMAIL.AR, so nothing can warn"},
    {"--undo", "--brief", "an undo reads no IMAIL.AR, so it logs no area"},
    {"--undo", "--imail-format", "an undo reads no IMAIL.AR"},
    {"--list", "--changed-exit", "a list changes nothing"},
};

// Options that mean something only beside one of others.
struct Requirement {
    // The option and the blank-separated names in needs are compared with first spellings, and one
    // of those names is enough. The text is only printed, so it has to be kept in step with needs
    // by hand.
    std::string_view option, needs, text;
};
constexpr Requirement Requirements[] = {
    {"--list", "--undo", "--undo"},
    {"--json", "--dry-run --report --undo", "--dry-run, --report or --undo"},
};

// Only the argument is put into upper case, so a slash spelling must stand in the table in
// capitals: "/c" finds "/C", but a "/c" in the table would match nothing. Dashed spellings are
// compared exactly, so "-H" is not "-h".
bool Matches(const Option& option, std::string_view argument) {
    for (std::string_view spelling : option.spellings) {
        // Unused slots of the array are empty views. Skipping them keeps front() off an empty view
        // and keeps an empty argument from matching the first entry with a free slot.
        if (spelling.empty()) continue;
        if (spelling.front() == '/' ? base::UpperCase(argument) == spelling : argument == spelling)
            return true;
    }
    return false;
}

std::string Quoted(std::string_view argument) {
    return "\"" + std::string(argument) + "\"";
}

// An option as given: its entry and the name as typed.
struct Given {
    // Points into the constant Options table, so it stays valid and two uses of one option can be
    // told by comparing addresses, whatever spelling was typed.
    const Option* option;
    std::string name;
};

// The values of choices ("a|b|c").
std::vector<std::string_view> Choices(std::string_view choices) {
    std::vector<std::string_view> values;
    // The <= lets the last value through, which has no "|" behind it. "674|1.60" gives "674" with
    // start moving to 4, then "1.60" up to the end at 8, and start 9 ends the loop. An empty text
    // still gives one empty value, so callers must test for "no choices" themselves. The values
    // are views into the caller's text.
    for (size_t start = 0; start <= choices.size();) {
        size_t end = choices.find('|', start);
        if (end == std::string_view::npos) end = choices.size();
        values.push_back(choices.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// "674, 1.60 and 1.70" for "674|1.60|1.70".
std::string ChoicesText(std::string_view choices) {
    const std::vector<std::string_view> values = Choices(choices);
    std::string text;
    // The first value gets no separator, the last " and ", those between ", ". The first test
    // wins, so a single value is printed bare.
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : i + 1 == values.size() ? " and " : ", ") + std::string(values[i]);
    return text;
}

std::string RangeText(const NumberRange& range) {
    std::string text = "from " + std::to_string(range.low) + " to " + std::to_string(range.high);
    // An exception below low means there is none, as for every NumberRange. {10, 63, 17} reads
    // "from 10 to 63, except 17".
    if (range.except >= range.low) text += ", except " + std::to_string(range.except);
    return text;
}

// Empty when the value is good; otherwise what is wrong with it.
std::string ParseNumber(const Option& option, std::string_view name, std::string_view text, int& value) {
    // from_chars takes no leading blank and no plus sign, and reports a number too big for an int
    // as an error. It stops quietly at the first character that is no digit, so the end has to be
    // compared as well: "12x" parses as 12 but leaves "x" over and is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The order counts: value is only looked at once the whole text is known to have been a
    // number. Both limits are allowed themselves, so with {10, 63, 17} the values 10 and 63 pass,
    // while 9, 17 and 64 fail.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < option.range.low || value > option.range.high || value == option.range.except) {
        return "keelswap: " + std::string(name) + " takes " + std::string(option.valueName) + " " +
               RangeText(option.range) + "; " + Quoted(text) + " is not one";
    }
    return {};
}

// Empty when the two may be given together; otherwise the line that names both.
std::string Clash(const Given& a, const Given& b) {
    // Names the pair in the order a, b, whichever of them is the cause. The caller passes the
    // earlier option as a, so the message follows the command line.
    const auto line = [&](std::string_view why) {
        return "keelswap: " + a.name + " and " + b.name + " do not go together: " + std::string(why);
    };
    // Options that stand alone are tested before everything else, so "--help /C" is explained by
    // --help and not by the rules of /C.
    if (a.option->company == Company::Alone) return line(a.name + " stands alone");
    if (b.option->company == Company::Alone) return line(b.name + " stands alone");
    // Gives a text only when its first argument is /C and the other option is not marked
    // WithSetup. Two options without /C pass through here untouched and are left to the Conflicts
    // table.
    const auto setupClash = [&](const Given& setup, const Given& other) -> std::string {
        if (setup.option->company != Company::Setup || other.option->company == Company::WithSetup) return {};
        std::string with;
        // The allowed companions are collected from the table, so an option newly marked WithSetup
        // shows up in the message by itself.
        for (const Option& option : Options) {
            if (option.company != Company::WithSetup) continue;
            if (!with.empty()) with += " and ";
            with += option.spellings[0];
        }
        return line(setup.name + " goes with " + with + " only");
    };
    // /C may have been typed first or second, so the test runs both ways round.
    if (std::string clash = setupClash(a, b); !clash.empty()) return clash;
    if (std::string clash = setupClash(b, a); !clash.empty()) return clash;
    for (const Conflict& c : Conflicts) {
        const std::string_view x = a.option->spellings[0], y = b.option->spellings[0];
        // First spellings are compared, not the names as typed, and in both orders, so one row of
        // Conflicts covers a pair however it is given.
        if ((x == c.first && y == c.second) || (x == c.second && y == c.first)) return line(c.why);
    }
    return {};
}

}  // namespace

// Works from left to right and stops at the first error. Each argument is looked up, checked for
// repetition, given its value and then checked against the options before it; Requirements come
// last. On an error the arguments hold whatever was set up to then, so a caller must look at error
// first.
ParsedArguments ParseArguments(int argc, const char* const* argv) {
    ParsedArguments parsed;
    std::vector<Given> given;
    const auto fail = [&parsed](std::string error) {
        parsed.error = std::move(error);
        return parsed;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::optional<std::string_view> value;
        // Only arguments with two dashes are split, so "/C=1" stays whole and is unknown. The
        // split is at the first "=": "--log=a=b" has the value "a=b". "--log=" has an empty value,
        // which is not the same as having none. The value must be cut out before argument is
        // shortened.
        if (const size_t equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        const Option* found = nullptr;
        for (const Option& option : Options) {
            if (Matches(option, argument)) found = &option;
        }
        if (found == nullptr) return fail("keelswap: unknown argument " + Quoted(argv[i]));
        const std::string name(argument);
        // Repetition is judged by table entry, so "-h /?" is refused as one option given twice,
        // and so is "/c /C", with the two names as typed. Options with kinds are let through,
        // since their repeated values are checked further down.
        for (const Given& g : given) {
            if (g.option != found || found->kinds != nullptr) continue;
            if (g.name == name) return fail("keelswap: " + name + " is given twice");
            return fail("keelswap: " + g.name + " and " + name + " are one option, given twice");
        }
        if (found->text != nullptr) {
            // The next argument is used up only when no value came with "=". It is taken as it
            // stands, even if it begins with dashes: "--log --json" logs to a file named "--json".
            // Advancing i keeps the loop from reading it again as an option.
            if (!value && i + 1 < argc) value = argv[++i];
            // An empty text is refused as well as a missing one, which leaves the empty string in
            // Arguments free to mean "not given".
            if (!value || value->empty())
                return fail("keelswap: " + name + " needs its " + std::string(found->valueName));
            const std::vector<std::string_view> choices = Choices(found->choices);
            // Choices returns one empty value for an empty list, so an option that takes any text
            // has to be let past by the first test.
            if (!found->choices.empty() && std::find(choices.begin(), choices.end(), *value) == choices.end())
                return fail("keelswap: " + name + " takes one of " + ChoicesText(found->choices) + "; " +
                            Quoted(*value) + " is not one");
            parsed.arguments.*(found->text) = std::string(*value);
        } else if (found->kinds != nullptr) {
            if (!value && i + 1 < argc) value = argv[++i];
            if (!value || value->empty())
                return fail("keelswap: " + name + " needs its " + std::string(found->valueName));
            const std::optional<convert::WarningKind> kind = convert::WarningKindNamed(*value);
            if (!kind) {
                // The message lists the names from the table of warning kinds, so a new kind is
                // offered here without a change.
                std::string known;
                for (const convert::WarningKindName& k : convert::WarningKinds)
                    known += (known.empty() ? "" : ", ") + std::string(k.name);
                return fail("keelswap: " + name + " takes the name of a warning (" + known + "); " +
                            Quoted(*value) + " is not one");
            }
            convert::IgnoredWarnings& kinds = parsed.arguments.*(found->kinds);
            // The option itself may be repeated, but each kind may be named once.
            if (convert::IsIgnored(kinds, *kind))
                return fail("keelswap: " + name + " " + std::string(*value) + " is given twice");
            kinds.push_back(*kind);
        } else if (found->number == nullptr) {
            // A switch has not moved i, so argv[i] is still the whole argument and "--json=1" is
            // quoted in full.
            if (value)
                return fail("keelswap: " + name + " takes no value; " + Quoted(argv[i]) + " gives one");
            parsed.arguments.*(found->sets) = true;
        } else {
            if (!value && i + 1 < argc) value = argv[++i];
            // Only a missing value is caught here. An empty one, as in "--wait=", goes on to
            // ParseNumber, whose message also names the range.
            if (!value) return fail("keelswap: " + name + " needs its " + std::string(found->valueName));
            int number = 0;
            if (std::string bad = ParseNumber(*found, name, *value, number); !bad.empty()) return fail(bad);
            // Filling the optional keeps a given 0, as in "--backups 0", apart from an option that
            // was not given.
            parsed.arguments.*(found->number) = number;
        }
        // The new option is compared with the earlier ones before it joins them, so it never meets
        // itself and each pair is checked once, when its second half arrives.
        for (const Given& g : given) {
            if (std::string clash = Clash(g, {found, name}); !clash.empty()) return fail(clash);
        }
        given.push_back({found, name});
    }
    // This has to wait until the whole line is read, because the option needed may come later:
    // "--json --undo" is as good as "--undo --json".
    for (const Requirement& r : Requirements) {
        const auto named = [&given](std::string_view option) {
            return std::any_of(given.begin(), given.end(),
                               [&](const Given& g) { return g.option->spellings[0] == option; });
        };
        if (!named(r.option)) continue;
        bool met = false;
        // Cuts needs at the blanks and accepts any one name: "--json --report" is met by the
        // second of the three.
        for (size_t start = 0; start < r.needs.size();) {
            size_t end = r.needs.find(' ', start);
            if (end == std::string_view::npos) end = r.needs.size();
            met = met || named(r.needs.substr(start, end - start));
            start = end + 1;
        }
        if (!met) return fail("keelswap: " + std::string(r.option) + " needs " + std::string(r.text));
    }
    return parsed;
}

// The synopsis at the top is written by hand, while the option lines below come from Options. A
// new option therefore appears in the list by itself but has to be added to the synopsis.
std::string UsageText() {
    std::string text =
        "Usage: keelswap [--settings FILE] [/C] [--log FILE] [--strict] [--ignore-warning NAME]...\n"
        "                [--brief] [--wait S] [--imail-format F]\n"
        "       keelswap [--settings FILE] [--dry-run | --report] [--json] [--changed-exit N] [--backups N]\n"
        "                [--log FILE] [--strict] [--ignore-warning NAME]... [--brief] [--wait S]\n"
        "                [--imail-format F] [--not-as-root]\n"
        "       keelswap [--settings FILE] --undo [--json] [--changed-exit N] [--log FILE] [--wait S]\n"
        "                [--not-as-root]\n"
        "       keelswap [--settings FILE] --undo --list [--json] [--log FILE] [--wait S]\n"
        "       keelswap --help | --version\n"
        "Writes the message areas of IMAIL.AR into ";
    const std::span<const convert::Output> outputs = convert::Outputs();
    for (size_t i = 0; i < outputs.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == outputs.size() ? " and " : ", ") + outputs[i].name;
    text += ".\n";
    for (const Option& option : Options) {
        std::string names;
        for (std::string_view spelling : option.spellings) {
            if (spelling.empty()) continue;
            if (!names.empty()) names += ", ";
            names += spelling;
        }
        if (!option.valueName.empty()) names += " " + std::string(option.valueName);
        std::string line = "  " + names;
        // Help texts start at column 26, or two blanks after a longer name. "  --ignore-warning
        // NAME" is 23 characters, so both rules give 25 and it just fits the column. The new size
        // always exceeds the old, so nothing is cut off.
        line.resize(std::max<size_t>(line.size() + 2, 25), ' ');
        text += line + std::string(option.help) + "\n";
    }
    text +=
        "The first run shows the setup screens and needs a terminal; later runs convert\n"
        "without a question, in a terminal or from cron, with the log on standard output.\n"
        "IMAIL.AR's layout is told by IMAIL.CF beside it, or else by its size and records:\n"
        "674-byte records (early IMAILs), 2,194 (IMAIL 1.60) or 2,228 (IMAIL 1.70 to 1.80).\n";
    return text;
}

}  // namespace app
