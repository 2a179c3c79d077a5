// SPDX-License-Identifier: MIT
// keelswap-config: reads and writes the settings block of a keelswap program file, as the
// setup's save does (the 1,240 bytes after the last marker), so that a copy can be set up
// without the setup screens: for the demo, the tests, and operators who script installs.
//
//   keelswap-config FILE [options]
//   keelswap-config COPY --upgrade
//
// Every option is checked before FILE is read. Options take their value as the next word or
// after "=". --show prints one option per line in the "=" form, so the output of one copy,
// given back word by word, sets another copy up the same. It never touches its own file,
// and it replaces FILE crash-safely, keeping its permissions. --upgrade makes a board's copy
// the installed keelswap beside this program, with the copy's settings (config/upgrade_copy.h).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "base/visible_text.h"
#include "config/config_block.h"
#include "config/config_marker.h"
#include "config/shipped_config.h"
#include "config/upgrade_copy.h"
#include "convert/area_warnings.h"
#include "convert/outputs.h"
#include "host/files/board_locks.h"
#include "host/files/dos_error.h"
#include "host/files/installed_copy.h"
#include "host/files/replacing_file.h"
#include "host/files/resolved_path.h"
#include "host/files/trusted_walk.h"
#include "host/system/program_env.h"

namespace {

using config::ConfigBlock;

// Exit codes, as sysexits.h numbers them.
constexpr int ExitUsage = 64, ExitNoBlock = 65, ExitNoInput = 66, ExitCannotWrite = 73, ExitOutputLost = 74,
              ExitTryAgain = 75;
constexpr const char* Version = "2.5";

// Standard output flushed and closed, as coreutils end: a lost --show or --help is 74.
[[noreturn]] void ExitAfterOutput(int code) {
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (!written || !closed) {
        std::fprintf(
            stderr, "keelswap-config: standard output: %s\n",
            std::strerror(!written ? (writeError != 0 ? writeError : EIO) : (errno != 0 ? errno : EIO)));
        std::exit(code == 0 ? ExitOutputLost : code);
    }
    std::exit(code);
}

// A message on standard error, a line for each of lines, each shown whole as host text is
// (base/visible_text.h): a line end or escape in a path starts no line and moves no cursor.
[[noreturn]] void FailLines(int code, std::initializer_list<std::string_view> lines) {
    std::string shown = "keelswap-config: ";
    for (const std::string_view line : lines)
        shown += base::VisibleHost(line) + "\n";
    std::fputs(shown.c_str(), stderr);
    std::exit(code);
}

[[noreturn]] void Fail(int code, std::string_view message) {
    FailLines(code, {message});
}

[[noreturn]] void UsageError(const std::string& message) {
    Fail(ExitUsage, message + " (see keelswap-config --help)");
}

// An option with its value, for the messages.
struct Given {
    std::string option, value;
};

[[noreturn]] void BadValue(const Given& g, const std::string& why) {
    Fail(ExitUsage, g.option + ": " + why);
}

uint8_t ParseSwitch(const Given& g) {
    const std::string value = base::LowerCase(g.value);
    if (value == "on" || value == "1") return 1;
    if (value == "off" || value == "0") return 0;
    BadValue(g, "a switch is on or off, not '" + g.value + "'");
}

long ParseNumber(const Given& g, const std::string& text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) {
        BadValue(
            g, "'" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return v;
}

void SetPath(const Given& g, base::CountedString<config::PathCapacity>& field) {
    if (g.value.size() > config::PathCapacity) {
        BadValue(g, "a path has at most " + std::to_string(config::PathCapacity) + " characters, this one " +
                        std::to_string(g.value.size()));
    }
    field.Set(g.value);
    // The setup leaves an old longer text's bytes after a new one; here they are cleared, so
    // that two copies given the same options hold the same block.
    std::memset(field.text + field.length, 0, sizeof field.text - field.length);
}

// A path whose directory is not there (seen from here: a relative path is found from the
// directory keelswap runs in) is stored all the same, with a warning, since the run fails on
// it until the directory is made.
void WarnOfMissingDirectory(const Given& g) {
    if (g.value.empty()) return;
    host::FilePlace place;
    const base::DosResult walked = host::WalkToPlace(g.value, host::PathStyle::Dos, "find", place);
    if (walked.code != host::DosPathNotFound) return;
    std::fprintf(
        stderr, "keelswap-config: warning: %s: %s%s\n", g.option.c_str(),
        base::VisibleHost(walked.note).c_str(),
        g.value.front() == '/' ? "" : " (seen from here; a relative path is found where keelswap runs)");
}

// A warning of its kind, with the kind's name in brackets as a run shows it, shown whole as
// host text is (its paths are the operator's).
void Warn(convert::WarningKind kind, const std::string& text) {
    std::fprintf(stderr, "keelswap-config: warning: %s\n",
                 base::VisibleHost(convert::Warning{kind, text, {}, {}}.Shown()).c_str());
}

// What a copy set up so would do without a word, told after a change, which is made all the
// same: IMAIL.AR or a switched-on output with a relative path is found from the directory
// keelswap is started in (under cron, the home directory; from another board's directory, that
// board's file), an output still on as shipped is one the operator may never have chosen, and
// on a copy that runs without the screens a sysop level of 0 makes every caller a sysop.
void WarnOfSettings(const ConfigBlock& b) {
    using convert::WarningKind;
    const ConfigBlock shipped = config::ShippedConfigBlock();
    const std::string found =
        " is relative: keelswap finds it from the directory it is started in (under cron, "
        "the home directory); give a full path";
    if (convert::IsRelativePath(b.ImailArPath.Get()))
        Warn(WarningKind::RelativePath, "--imail-ar " + b.ImailArPath.Get() + found);
    for (const convert::Output* o : convert::OutputsInSetupOrder()) {
        if (!o->On(b)) continue;
        const std::string option = std::string("--") + o->option, path = o->Path(b);
        if (o->On(shipped) && path == o->Path(shipped)) {
            Warn(WarningKind::RelativePath, option + " is still on as shipped, with the path " + path +
                                                ", found where keelswap is started: give " + option +
                                                "-path a full path, or " + option + " off");
        } else if (convert::IsRelativePath(path)) {
            Warn(WarningKind::RelativePath, option + "-path " + path + found);
        }
    }
    if (b.Configured == 0) return;
    if (const auto sysopZero = convert::SysopZeroInSettings(b)) Warn(sysopZero->kind, sysopZero->text);
}

// LEVEL[/A/B/C/D] into an access set.
void ParseAccess(const Given& g, const std::string& text, config::AccessSet& set) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 1 && parts.size() != 5)
        BadValue(g, "access is LEVEL or LEVEL/A/B/C/D, not '" + text + "'");
    set.Security = static_cast<uint16_t>(ParseNumber(g, parts[0], -32768, 65535));
    for (size_t k = 1; k < parts.size(); ++k)
        set.Flags[k - 1] = static_cast<uint8_t>(ParseNumber(g, parts[k], 0, 255));
}

// KIND=LEVEL[/A/B/C/D] into access.
void ParseKindAccess(const Given& g, const std::string& text, config::GroupAccess& access) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) BadValue(g, "access is KIND=LEVEL[/A/B/C/D], not '" + text + "'");
    const std::string kind = text.substr(0, eq);
    config::AccessSet* set = kind == "read"    ? &access.Read
                             : kind == "write" ? &access.Write
                             : kind == "sysop" ? &access.Sysop
                                               : nullptr;
    if (set == nullptr) BadValue(g, "the kind of access is read, write or sysop, not '" + kind + "'");
    ParseAccess(g, text.substr(eq + 1), *set);
}

void SetDefault(ConfigBlock& b, const config::GroupAccess& a) {
    b.DefaultReadSecurity.Set(a.Read.Security);
    b.DefaultWriteSecurity.Set(a.Write.Security);
    b.DefaultSysopSecurity.Set(a.Sysop.Security);
    std::memcpy(b.DefaultReadFlags, a.Read.Flags, 4);
    std::memcpy(b.DefaultWriteFlags, a.Write.Flags, 4);
    std::memcpy(b.DefaultSysopFlags, a.Sysop.Flags, 4);
}

void ApplyDefault(ConfigBlock& b, const Given& g) {
    config::GroupAccess access = config::DefaultAccess(b);
    ParseKindAccess(g, g.value, access);
    SetDefault(b, access);
}

void ApplyGroup(ConfigBlock& b, const Given& g) {
    const std::string& v = g.value;
    if (v.size() < 3 || v[0] < 'A' || v[0] > 'Z' || v[1] != ':') {
        BadValue(g, "a group is LETTER:KIND=LEVEL[/A/B/C/D] with LETTER from A to Z, not '" + v + "'");
    }
    const int group = v[0] - 'A' + 1;
    config::GroupAccess access = config::GroupAccessOf(b, group);
    ParseKindAccess(g, v.substr(2), access);
    config::SetGroupAccess(b, group, access);
}

void ApplyGroupsFromDefault(ConfigBlock& b, const Given&) {
    for (int g = 1; g <= config::GroupCount; ++g)
        config::SetGroupAccess(b, g, config::DefaultAccess(b));
}

const char* SwitchText(uint8_t value) {
    return value != 0 ? "on" : "off";
}

struct Option {
    std::string name;
    const char* value;  // what it takes, for the help and the messages; nullptr: no value
    std::string help;
    std::function<void(ConfigBlock&, const Given&)> apply;  // empty: --show, which changes nothing
    // The setting's value as --show prints it and apply takes it back; empty for the options
    // of the access, which --show prints kind by kind.
    std::function<std::string(const ConfigBlock&)> shown = nullptr;
};

// One line each in --help, in this order: each output's switch and path come from the table
// of outputs, in the order the setup screen asks for them.
std::vector<Option> MakeOptions() {
    std::vector<Option> options = {
        {"--show", nullptr, "print the settings, one option a line", nullptr},
        {"--configured", "0|1", "1: FILE runs without the setup screens",
         [](ConfigBlock& b, const Given& g) { b.Configured = ParseSwitch(g); },
         [](const ConfigBlock& b) { return std::string(b.Configured != 0 ? "1" : "0"); }},
        {"--imail-ar", "PATH", "where IMAIL.AR is",
         [](ConfigBlock& b, const Given& g) { SetPath(g, b.ImailArPath); },
         [](const ConfigBlock& b) { return b.ImailArPath.Get(); }},
    };
    for (const convert::Output* o : convert::OutputsInSetupOrder()) {
        options.push_back({std::string("--") + o->option, "on|off", o->switchHelp,
                           [o](ConfigBlock& b, const Given& g) { b.*o->make = ParseSwitch(g); },
                           [o](const ConfigBlock& b) { return std::string(SwitchText(b.*o->make)); }});
        options.push_back({std::string("--") + o->option + "-path", "PATH", o->pathHelp,
                           [o](ConfigBlock& b, const Given& g) { SetPath(g, b.*o->path); },
                           [o](const ConfigBlock& b) { return (b.*o->path).Get(); }});
    }
    options.push_back(
        {"--default", "KIND=LEVEL[/A/B/C/D]", "default access; KIND read, write, sysop", ApplyDefault});
    options.push_back({"--group", "LETTER:KIND=LEVEL[/A/B/C/D]", "the access of group A to Z", ApplyGroup});
    options.push_back(
        {"--groups-from-default", nullptr, "give all 26 groups the default access", ApplyGroupsFromDefault});
    return options;
}

const std::vector<Option>& Options() {
    static const std::vector<Option> options = MakeOptions();
    return options;
}

void Usage() {
    std::printf(
        "Usage: keelswap-config FILE [options]\n"
        "       keelswap-config COPY --upgrade\n"
        "Reads and changes the settings stored in the keelswap program FILE; with no\n"
        "option it prints them, as --show does. A value follows its option as the next\n"
        "word or after '='. --upgrade makes a board's COPY the keelswap installed beside\n"
        "keelswap-config, keeping COPY's settings, owner and permissions.\n");
    for (const Option& o : Options()) {
        const std::string head = o.name + (o.value ? std::string(" ") + o.value : "");
        std::printf("  %-36s %s\n", head.c_str(), o.help.c_str());
    }
    std::printf("  %-36s %s\n", "--wait S", "wait up to S seconds (default 60) for the lock");
    std::printf("  %-36s %s\n", "--help, -h", "show this text");
    std::printf("  %-36s %s\n", "--version", "show the version");
    std::printf(
        "LEVEL is a security level from -32768 to 65535; A to D are the flag bytes,\n"
        "numbers from 0 to 255 with bit 0 as flag 1. Changes apply in the order given.\n");
}

const Option* FindOption(const std::string& name) {
    for (const Option& o : Options()) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

struct Invocation {
    std::string file;
    std::vector<std::pair<const Option*, Given>> changes;
    bool show = false;
    bool upgrade = false;
    int waitSeconds = host::DefaultLockWaitSeconds;  // --wait S: for the program file's lock
};

// The waiting line on standard error, in the one escaped form (a process name is chosen by
// its user).
void TellWaiting(const std::optional<host::LockHolderFound>& holder) {
    std::fprintf(stderr, "keelswap-config: %s\n", base::VisibleHost(host::WaitingLine(holder)).c_str());
}

// Checks every argument; a usage error ends the program before any file is looked at.
Invocation ParseArguments(int argc, char** argv) {
    Invocation inv;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            ExitAfterOutput(0);
        }
        if (arg == "--version") {
            std::printf("keelswap-config %s\n", Version);
            ExitAfterOutput(0);
        }
        if (arg == "--upgrade") {
            if (inv.upgrade) UsageError("option '--upgrade' is given twice");
            inv.upgrade = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            if (haveFile) UsageError("one FILE only, but '" + arg + "' follows '" + inv.file + "'");
            inv.file = arg;
            haveFile = true;
            continue;
        }
        const size_t eq = arg.find('=');
        Given g{arg.substr(0, eq), eq == std::string::npos ? "" : arg.substr(eq + 1)};
        if (g.option == "--wait") {
            if (eq == std::string::npos) {
                if (i + 1 >= argc) UsageError("option '--wait' needs a value: S");
                g.value = argv[++i];
            }
            inv.waitSeconds = static_cast<int>(ParseNumber(g, g.value, 0, 86400));
            continue;
        }
        const Option* o = FindOption(g.option);
        if (o == nullptr) UsageError("unknown option '" + g.option + "'");
        if (o->value == nullptr && eq != std::string::npos)
            UsageError("option '" + g.option + "' takes no value");
        if (o->value != nullptr && eq == std::string::npos) {
            // The next word, unless there is none or it is the next option.
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) {
                UsageError("option '" + g.option + "' needs a value: " + o->value);
            }
            g.value = argv[++i];
        }
        if (o->apply == nullptr) {
            inv.show = true;
        } else {
            inv.changes.emplace_back(o, g);
        }
    }
    if (!haveFile) UsageError("no program FILE given");
    if (inv.upgrade) {
        if (!inv.changes.empty() || inv.show)
            UsageError("option '--upgrade' goes with no other option but --wait");
        return inv;
    }
    if (inv.changes.empty()) inv.show = true;
    // The values are checked here, on a scratch block, so that none can fail later.
    ConfigBlock scratch = config::ShippedConfigBlock();
    for (const auto& [option, given] : inv.changes)
        option->apply(scratch, given);
    return inv;
}

std::string AccessText(const config::AccessSet& a) {
    return std::to_string(static_cast<int16_t>(a.Security)) + "/" + std::to_string(a.Flags[0]) + "/" +
           std::to_string(a.Flags[1]) + "/" + std::to_string(a.Flags[2]) + "/" + std::to_string(a.Flags[3]);
}

void PrintAccess(const std::string& prefix, const config::GroupAccess& a) {
    std::printf("%sread=%s\n", prefix.c_str(), AccessText(a.Read).c_str());
    std::printf("%swrite=%s\n", prefix.c_str(), AccessText(a.Write).c_str());
    std::printf("%ssysop=%s\n", prefix.c_str(), AccessText(a.Sysop).c_str());
}

void Show(const ConfigBlock& b) {
    for (const Option& o : Options()) {
        if (o.shown != nullptr) std::printf("%s=%s\n", o.name.c_str(), o.shown(b).c_str());
    }
    PrintAccess("--default=", config::DefaultAccess(b));
    for (int g = 1; g <= config::GroupCount; ++g)
        PrintAccess(std::string("--group=") + static_cast<char>('A' + g - 1) + ":",
                    config::GroupAccessOf(b, g));
}

}  // namespace

int main(int argc, char** argv) {
    const Invocation inv = ParseArguments(argc, argv);
    const std::string& path = inv.file;
    const host::ResolvedPath resolved = host::ResolveHostPath(path);
    if (resolved.path.empty())
        Fail(ExitNoInput, "cannot open " + path + ": " + std::strerror(resolved.error));
    if (!resolved.regularFile) Fail(ExitNoInput, path + " is not a program file");
    if (host::ProgramPath() == resolved.path) {
        UsageError(path + " is keelswap-config itself; name a copy of keelswap");
    }
    const bool changes = !inv.changes.empty() || inv.upgrade;
    if (changes && host::IsInstalledCopy(resolved.path)) {
        const auto refusal =
            host::InstalledCopyRefusal(path, "keelswap-config BBSDIR/keelswap --configured 1 ...");
        FailLines(host::DosAccessDenied, {refusal[0], refusal[1], refusal[2]});
    }

    // A change takes the program file's lock before it reads the file, as the setup's save and
    // a run do, so that two changes at once both survive.
    host::BoardLocks lock;
    if (changes) {
        const base::DosResult added = lock.Add(host::ProgramLockPath(resolved.path), true);
        if (added.Failed()) Fail(ExitCannotWrite, added.note);
        const std::string held = lock.Take(inv.waitSeconds, TellWaiting);
        if (!held.empty()) Fail(ExitTryAgain, held + "; nothing changed");
    }
    if (inv.upgrade) {
        const std::string program = host::ProgramPath();
        const std::string installed = program.substr(0, program.rfind('/') + 1) + "keelswap";
        if (auto failed = config::UpgradeCopy(path, installed)) Fail(failed->exitCode, failed->message);
        std::printf("%s: now the program of %s, with its own settings\n", base::VisibleHost(path).c_str(),
                    base::VisibleHost(installed).c_str());
        ExitAfterOutput(0);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(ExitNoInput, "cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Fail(ExitNoInput, "cannot read " + path);
    const auto found = config::FindSettingsBlock(
        file.data(), file.size(), config::ShippedConfigBlock().ConfigMarker.text, config::SavedSize);
    if (!found) {
        Fail(ExitNoBlock, "no settings block in " + path + ": it is not a keelswap program file");
    }

    ConfigBlock block = config::ShippedConfigBlock();
    std::memcpy(config::BlockBytes(block) + config::SavedOffset, file.data() + *found, config::SavedSize);
    for (const auto& [option, given] : inv.changes) {
        option->apply(block, given);
        if (option->value != nullptr && std::string_view(option->value) == "PATH")
            WarnOfMissingDirectory(given);
    }
    if (!inv.changes.empty()) {
        std::memcpy(file.data() + *found, config::BlockBytes(block) + config::SavedOffset, config::SavedSize);
        const base::DosResult replaced = host::ReplaceWholeHostFile(path, file.data(), file.size());
        if (replaced.Failed()) Fail(ExitCannotWrite, replaced.note);
        WarnOfSettings(block);
    }
    if (inv.show) Show(block);
    ExitAfterOutput(0);
}
