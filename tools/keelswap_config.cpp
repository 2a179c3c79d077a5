// SPDX-License-Identifier: MIT
// keelswap-config: reads and writes the settings block of a keelswap program file, as the
// setup's save does (the 1,240 bytes after the last marker), or a settings file (keelswap
// --settings FILE), so that a board can be set up without the setup screens: for the demo,
// the tests, and operators who script installs. A file that holds a settings block is a
// program file; any other is read as a settings file, whose comments and order of lines an
// edit keeps.
//
//   keelswap-config FILE [options]
//   keelswap-config COPY --upgrade
//   keelswap-config FILE --systemd [--user NAME]
//
// Every option is checked before FILE is read. Options take their value as the next word or
// after "=". --show prints one option per line in the "=" form, so the output of one copy,
// given back word by word, sets another copy up the same. It never touches its own file,
// reaches FILE through the trusted walk as a run reaches its files (host/files/whole_file.h,
// the replacing file), and replaces it crash-safely, keeping its permissions. --upgrade makes a board's copy
// the installed keelswap beside this program, with the copy's settings (config/upgrade_copy.h).
// --systemd prints the two drop-ins that put the board of a settings file under the package's
// units (convert/systemd_drop_ins.h), and writes nothing.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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
#include "convert/settings_file.h"
#include "convert/settings_text.h"
#include "convert/systemd_drop_ins.h"
#include "host/files/board_locks.h"
#include "host/files/dos_error.h"
#include "host/files/installed_copy.h"
#include "host/files/replacing_file.h"
#include "host/files/resolved_path.h"
#include "host/files/trusted_file.h"
#include "host/files/trusted_walk.h"
#include "host/files/whole_file.h"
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

// FILE is something else than a regular file.
[[noreturn]] void NotAProgramFile(const std::string& path) {
    Fail(ExitNoInput, path + " is not a program file or a settings file");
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

// FILE's bytes, reached through the trusted walk and opened as a run opens its files
// (host/files/whole_file.h), never by its path string: a link that the walk does not follow is
// 5 with the walk's note, and what is not a regular file 66, as at the first look at FILE (a
// FIFO is never opened, so nothing waits on it); any other failure 66 in the file service's
// words. Read again after the lock, where FILE may have been replaced meanwhile.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    struct stat st;
    host::WholeFileFault fault;
    const base::DosResult read = host::ReadWholeHostFile(path, bytes, st, &fault);
    if (fault == host::WholeFileFault::Refused) Fail(host::DosAccessDenied, read.note);
    if (fault == host::WholeFileFault::NotRegularFile) NotAProgramFile(path);
    if (read.Failed()) Fail(ExitNoInput, read.note);
    return bytes;
}

uint8_t ParseSwitch(const Given& g) {
    const std::string value = base::LowerCase(g.value);
    if (value == "on" || value == "1") return 1;
    if (value == "off" || value == "0") return 0;
    BadValue(g, "a switch is on or off, not '" + g.value + "'");
}

// A path whose directory is not there (seen from here: a relative path is found from the
// directory keelswap runs in, or in a settings file from the file's directory) is stored all
// the same, with a warning, since the run fails on it until the directory is made.
void WarnOfMissingDirectory(const Given& g, bool settingsFile) {
    if (g.value.empty()) return;
    host::FilePlace place;
    const base::DosResult walked = host::WalkToPlace(g.value, host::PathStyle::Dos, "find", place);
    if (walked.code != host::DosPathNotFound) return;
    std::fprintf(stderr, "keelswap-config: warning: %s: %s%s\n", g.option.c_str(),
                 base::VisibleHost(walked.note).c_str(),
                 g.value.front() == '/' ? ""
                 : settingsFile
                     ? " (seen from here; a relative path is found from the settings file's directory)"
                     : " (seen from here; a relative path is found where keelswap runs)");
}

// The option that is keelswap-config's own wait for a lock, never the settings file's line of
// that name.
constexpr std::string_view OwnWait = "wait";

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
void WarnOfSettings(const convert::BoardSettings& b) {
    using convert::WarningKind;
    const convert::BoardSettings shipped = config::ShippedConfigBlock();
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

// What an option does.
enum class Does {
    Show,               // --show: changes nothing
    Configured,         // --configured
    Set,                // one setting of the table (convert/settings_text.h)
    GroupsFromDefault,  // --groups-from-default, in the order given
    New,                // --new: FILE is made as a settings file
    Export,             // --export: the block printed as a settings file
    Import,             // --import SETTINGS: a settings file into the block
    Check,              // --check: the settings file checked, nothing changed
    Systemd,            // --systemd: the settings file's drop-ins printed, nothing changed
};

struct Option {
    std::string name;
    const char* value;  // what it takes, for the help and the messages; nullptr: no value
    std::string help;
    Does does;
    const convert::Setting* setting = nullptr;  // with Does::Set
};

bool Changes(Does does) {
    return does == Does::Configured || does == Does::Set || does == Does::GroupsFromDefault;
}

// One line each in --help, in this order: the settings in the table's order, each output's
// switch and path in the order the setup screen asks for them.
std::vector<Option> MakeOptions() {
    std::vector<Option> options = {
        {"--show", nullptr, "print the settings, one option a line", Does::Show},
        {"--configured", "0|1", "1: FILE runs without the setup screens", Does::Configured},
    };
    for (const convert::Setting& s : convert::SettingsTable()) {
        if (s.name == "log") {
            options.push_back({"--groups-from-default", nullptr, "give all 26 groups the default access",
                               Does::GroupsFromDefault});
        }
        // --wait is keelswap-config's own wait for the lock; a settings file's wait line, the
        // runs' wait, is edited in the file.
        if (s.name == OwnWait) continue;
        options.push_back({"--" + s.name, s.valueName, s.help + (s.inBlock ? "" : " (settings files only)"),
                           Does::Set, &s});
    }
    options.push_back({"--new", nullptr, "make FILE, a new settings file, every output off", Does::New});
    options.push_back(
        {"--export", nullptr, "print the program FILE's settings as a settings file", Does::Export});
    options.push_back(
        {"--import", "SETTINGS", "write the settings file SETTINGS into the program FILE", Does::Import});
    options.push_back({"--check", nullptr, "check the settings file FILE, changing nothing", Does::Check});
    options.push_back(
        {"--systemd", nullptr, "print the systemd drop-ins of the settings file FILE", Does::Systemd});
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
        "       keelswap-config FILE --systemd [--user NAME]\n"
        "Reads and changes the settings of FILE: a keelswap program file, which holds them\n"
        "in its settings block, or a settings file (keelswap --settings FILE). With no\n"
        "option it prints them, as --show does. A value follows its option as the next\n"
        "word or after '='. --upgrade makes a board's COPY the keelswap installed beside\n"
        "keelswap-config, keeping COPY's settings, owner and permissions.\n");
    for (const Option& o : Options()) {
        const std::string head = o.name + (o.value ? std::string(" ") + o.value : "");
        std::printf("  %-36s %s\n", head.c_str(), o.help.c_str());
    }
    std::printf("  %-36s %s\n", "--user NAME", "with --systemd: the service's user, for root's directories");
    std::printf("  %-36s %s\n", "--wait S", "wait up to S seconds (default 60) for the lock");
    std::printf("  %-36s %s\n", "--outputs", "list the outputs a run writes, one a line");
    std::printf("  %-36s %s\n", "--help, -h", "show this text");
    std::printf("  %-36s %s\n", "--version", "show the version");
    std::printf(
        "LEVEL is a security level from -32768 to 65535; A to D are the flag bytes,\n"
        "numbers from 0 to 255 with bit 0 as flag 1. Changes apply in the order given.\n");
}

// The outputs a run writes, one a line in the table's order, for scripts (the benchmarks):
// the name, the option, what a run does with it (load: reads the old file first; pass: writes
// it during the pass; save: writes it after the pass) and, where its file has one, its shape
// (size=BYTES, records=BYTES).
void ListOutputs() {
    for (const convert::Output& o : convert::Outputs()) {
        std::string line = std::string(o.name) + " " + o.option;
        if (o.load != nullptr) line += " load";
        if (o.begin != nullptr) line += " pass";
        if (o.save != nullptr) line += " save";
        if (o.fixedSize != 0) line += " size=" + std::to_string(o.fixedSize);
        if (o.recordSize != 0) line += " records=" + std::to_string(o.recordSize);
        std::printf("%s\n", line.c_str());
    }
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
    const Option* mode = nullptr;  // --new, --export, --import or --check; nullptr for none
    std::string imported;          // the settings file of --import
    bool upgrade = false;
    std::optional<std::string> serviceUser;          // --user NAME, for --systemd
    int waitSeconds = host::DefaultLockWaitSeconds;  // --wait S: for the program file's lock
};

// The waiting line on standard error, in the one escaped form (a process name is chosen by
// its user).
void TellWaiting(const std::optional<host::LockHolderFound>& holder) {
    std::fprintf(stderr, "keelswap-config: %s\n", base::VisibleHost(host::WaitingLine(holder)).c_str());
}

// The change on settings; a bad value ends the program with 64.
void Apply(convert::Settings& settings, const Option& option, const Given& given) {
    switch (option.does) {
        case Does::Configured:
            settings.block.Configured = ParseSwitch(given);
            return;
        case Does::GroupsFromDefault:
            for (int g = 1; g <= config::GroupCount; ++g)
                config::SetGroupAccess(settings.block, g, config::DefaultAccess(settings.block));
            return;
        case Does::Set:
            if (std::string bad = option.setting->apply(settings, given.value, ""); !bad.empty())
                BadValue(given, bad);
            return;
        default:
            return;
    }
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
        if (arg == "--outputs") {
            ListOutputs();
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
            // The runs' wait takes the same seconds.
            convert::Settings parsed = convert::SettingsFileDefaults();
            if (std::string bad = convert::FindSetting(OwnWait)->apply(parsed, g.value, ""); !bad.empty())
                BadValue(g, bad);
            inv.waitSeconds = *parsed.run.wait;
            continue;
        }
        if (g.option == "--user") {
            if (inv.serviceUser) UsageError("option '--user' is given twice");
            if (eq == std::string::npos) {
                if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                    UsageError("option '--user' needs a value: NAME");
                g.value = argv[++i];
            }
            if (g.value.empty()) BadValue(g, "a user's name is not empty");
            inv.serviceUser = g.value;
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
        if (o->does == Does::Show) {
            inv.show = true;
        } else if (Changes(o->does)) {
            inv.changes.emplace_back(o, g);
        } else {
            if (inv.mode != nullptr) UsageError(inv.mode->name + " and " + o->name + " do not go together");
            inv.mode = o;
            inv.imported = g.value;
        }
    }
    if (!haveFile) UsageError("no program FILE given");
    if (inv.serviceUser && (inv.mode == nullptr || inv.mode->does != Does::Systemd))
        UsageError("option '--user' goes with --systemd only");
    if (inv.upgrade) {
        if (!inv.changes.empty() || inv.show || inv.mode != nullptr)
            UsageError("option '--upgrade' goes with no other option but --wait");
        return inv;
    }
    if (inv.mode != nullptr && inv.mode->does != Does::New && (!inv.changes.empty() || inv.show)) {
        UsageError(inv.mode->name + " goes with no other option");
    }
    if (inv.changes.empty() && inv.mode == nullptr) inv.show = true;
    // The values are checked here, on scratch settings, so that none can fail later.
    convert::Settings scratch = convert::SettingsFileDefaults();
    for (const auto& [option, given] : inv.changes)
        Apply(scratch, *option, given);
    return inv;
}

void Show(const convert::Settings& s) {
    std::printf("--configured=%s\n", s.block.Configured != 0 ? "1" : "0");
    for (const convert::Setting& setting : convert::SettingsTable()) {
        if (setting.name == OwnWait) continue;  // no option of this program sets it
        for (const std::string& value : setting.values(s))
            std::printf("--%s=%s\n", setting.name.c_str(), value.c_str());
    }
}

// The settings file's lines, or 78 with every bad line named (66 when it cannot be read).
// trusted: read under a run's rules of trust (host/files/trusted_file.h), or 5.
convert::SettingsFile ReadSettings(const std::string& path, bool resolvePaths, bool trusted = false) {
    convert::SettingsFile file;
    const convert::SettingsFileProblem problem = convert::ReadSettingsFile(path, trusted, resolvePaths, file);
    if (problem.code != 0) {
        for (size_t i = 0; i + 1 < problem.lines.size(); ++i)
            std::fprintf(stderr, "keelswap-config: %s\n", base::VisibleHost(problem.lines[i]).c_str());
        // A link that is not followed is 5, as for the run; any other failed read 66.
        const bool own =
            problem.code == convert::ConfigErrorExitCode || problem.code == host::DosAccessDenied;
        Fail(own ? problem.code : ExitNoInput, problem.lines.back());
    }
    return file;
}

// Takes the lock of the settings in lockPath before a change reads them, as the setup's save
// and a run do, so that two changes at once both survive.
void TakeLock(host::BoardLocks& lock, const std::string& lockPath, int waitSeconds) {
    const base::DosResult added = lock.Add(lockPath, true);
    if (added.Failed()) Fail(ExitCannotWrite, added.note);
    const std::string held = lock.Take(waitSeconds, TellWaiting);
    if (!held.empty()) Fail(ExitTryAgain, held + "; nothing changed");
}

void Replace(const std::string& path, const std::string& bytes) {
    const base::DosResult replaced = host::ReplaceWholeHostFile(path, bytes.data(), bytes.size());
    if (replaced.Failed()) Fail(ExitCannotWrite, replaced.note);
}

// The board of the settings file at path put under the package's units: its two drop-ins on
// standard output, or 65 and one line for each cause that no drop-in could be had. The file is
// read as a run of the unit reads it (trusted, its relative paths found from its directory),
// so that the drop-ins name what the service will write.
[[noreturn]] void PrintDropIns(const Invocation& inv) {
    const convert::SettingsFile file = ReadSettings(inv.file, true, true);
    const std::string name = convert::BoardName(file.path);
    const std::string unitsFile = "/etc/keelswap/" + name + ".conf";
    const size_t slash = file.path.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    const convert::ServiceBoard board{name, file.settings.block, convert::StateDirectory(file),
                                      inv.serviceUser.value_or("")};
    const convert::DropIns made = convert::MakeDropIns(board);
    if (!made.refused.empty()) {
        std::string shown;
        for (const std::string& cause : made.refused)
            shown += "keelswap-config: --systemd: " + base::VisibleHost(cause) + "\n";
        std::fputs(shown.c_str(), stderr);
        std::exit(convert::DropInsRefusedExitCode);
    }
    // keelswap@NAME runs the settings of /etc/keelswap/NAME.conf, which may be another file.
    if (file.directory + "/" + fileName != unitsFile) {
        std::fprintf(stderr, "keelswap-config: warning: %s\n",
                     base::VisibleHost("keelswap@" + name + ".service runs the settings of " + unitsFile +
                                       ", not of " + inv.file + ": put the file there before enabling it")
                         .c_str());
    }
    // Each line as host text is shown: the drop-ins hold plain bytes only, so nothing changes.
    const std::string printed = convert::PrintedDropIns(made);
    size_t start = 0;
    while (start < printed.size()) {
        const size_t end = printed.find('\n', start);
        std::printf("%s\n", base::VisibleHost(printed.substr(start, end - start)).c_str());
        start = end == std::string::npos ? printed.size() : end + 1;
    }
    ExitAfterOutput(0);
}

// The changes on a settings file (FILE, or a new one with --new): written whole, comments and
// the order of the lines kept, a new setting appended.
[[noreturn]] void ChangeSettingsFile(const Invocation& inv, bool exists) {
    const std::string& path = inv.file;
    if (inv.mode != nullptr && inv.mode->does == Does::Export)
        Fail(ExitNoBlock,
             path + " is a settings file, not a program file: --export prints a program file's block");
    if (inv.mode != nullptr && inv.mode->does == Does::Import)
        Fail(ExitNoBlock,
             path + " is a settings file, not a program file: --import writes into a program file");
    if (inv.mode != nullptr && inv.mode->does == Does::Systemd) PrintDropIns(inv);
    convert::SettingsFile file;
    if (exists) {
        file = ReadSettings(path, inv.mode != nullptr && inv.mode->does == Does::Check);
        if (inv.mode != nullptr) ExitAfterOutput(0);  // --check
    } else {
        file.path = path;
        file.settings = convert::SettingsFileDefaults();
        file.text.lines.push_back({"# keelswap settings: one setting a line; see keelswap-config(1)"});
    }
    for (const auto& [option, given] : inv.changes) {
        if (option->does == Does::Configured && ParseSwitch(given) == 0)
            UsageError(path + " is a settings file, which is always configured: --configured takes 1 only");
    }
    host::BoardLocks lock;
    if (exists && !inv.changes.empty()) {
        // The lock of the runs of this file, in its state directory; where that directory is
        // not there yet, no run can hold it. Made by root, it goes to the directory's owner
        // (host/files/board_locks.h).
        const std::string lockPath = host::ProgramLockPath(convert::RunFilesPath(file));
        const bool lockable = host::LookAtDirectory(convert::StateDirectory(file)).isDirectory;
        if (lockable) {
            TakeLock(lock, lockPath, inv.waitSeconds);
            file = ReadSettings(path, false);
        }
    }
    convert::Settings changed = file.settings;
    for (const auto& [option, given] : inv.changes) {
        Apply(changed, *option, given);
        if (option->setting != nullptr && option->setting->isPath && option->setting->inBlock)
            WarnOfMissingDirectory(given, true);
    }
    if (!inv.changes.empty() || !exists) {
        std::vector<std::string> unwritable;
        convert::UpdateSettingsText(file.text, file.settings, changed, unwritable);
        if (!unwritable.empty())
            Fail(ExitUsage, unwritable.front() + ": a line end cannot stand in a settings file");
        Replace(path, convert::JoinSettingsText(file.text));
    }
    if (inv.show) Show(changed);
    ExitAfterOutput(0);
}

// The settings of a block as a settings file, on standard output. A relative path of the
// block, which a run finds from its current directory, is written as found from here.
[[noreturn]] void Export(const ConfigBlock& block, const std::string& path) {
    convert::Settings settings{block, {}};
    std::vector<std::string> relative;
    const std::string here = host::CurrentDirectory();
    for (const convert::Setting& s : convert::SettingsTable()) {
        if (!s.isPath || !s.inBlock) continue;
        const std::string value = s.values(settings).front();
        if (value.empty() || value.front() == '/' || value.front() == '\\') continue;
        if (const std::string bad = s.apply(settings, value, here); !bad.empty()) {
            Fail(ExitNoBlock, "--" + s.name + ": " + bad);
        }
        relative.push_back(s.name);
    }
    std::vector<std::string> unwritable;
    const std::string text = convert::SettingsFileText(settings, unwritable);
    if (!unwritable.empty())
        Fail(ExitNoBlock, unwritable.front() + ": a line end cannot stand in a settings file");
    // The comments as host text is shown, so that no byte of a path starts a line of its own.
    std::printf("# keelswap settings, exported from %s\n", base::VisibleHost(path).c_str());
    if (!relative.empty()) {
        std::string names;
        for (const std::string& n : relative)
            names += (names.empty() ? "" : ", ") + n;
        std::printf("# %s: relative in the program file, written as found from %s, where the export ran\n",
                    names.c_str(), base::VisibleHost(here).c_str());
    }
    std::fputs(text.c_str(), stdout);
    ExitAfterOutput(0);
}

// The block with the settings of the settings file imported; 65, naming them, for what the
// block cannot hold and for relative paths, which would mean another file in a program file.
ConfigBlock Imported(const ConfigBlock& block, const std::string& imported) {
    const convert::SettingsFile file = ReadSettings(imported, false);
    std::vector<std::string> refused;
    for (const convert::SettingsLine& line : file.text.lines) {
        if (line.setting != nullptr && !line.setting->inBlock)
            refused.push_back(line.key + " (a program file's block has no place for it)");
    }
    // A path the file leaves out is the shipped name, relative too.
    for (const convert::Setting& s : convert::SettingsTable()) {
        if (!s.isPath || !s.inBlock) continue;
        const std::string value = s.values(file.settings).front();
        if (!value.empty() && value.front() != '/' && value.front() != '\\') {
            refused.push_back(s.name + " " + value +
                              " (relative: found from the settings file's directory, but from where the run "
                              "starts in a program file)");
        }
    }
    if (!refused.empty()) {
        std::string shown =
            "keelswap-config: " + base::VisibleHost("cannot import " + imported + "; nothing written:");
        for (const std::string& r : refused)
            shown += "\n  " + base::VisibleHost(r);
        std::fprintf(stderr, "%s\n", shown.c_str());
        std::exit(ExitNoBlock);
    }
    convert::Settings into{block, {}};
    into.block.Configured = 1;
    for (const convert::Setting& s : convert::SettingsTable()) {
        if (!s.inBlock) continue;
        for (const std::string& value : s.values(file.settings)) {
            if (const std::string bad = s.apply(into, value, ""); !bad.empty()) Fail(ExitNoBlock, bad);
        }
    }
    return into.block;
}

}  // namespace

int main(int argc, char** argv) {
    const Invocation inv = ParseArguments(argc, argv);
    const std::string& path = inv.file;
    const Does mode = inv.mode != nullptr ? inv.mode->does : Does::Show;
    const host::ResolvedPath resolved = host::ResolveHostPath(path);
    if (!resolved.refused.empty()) Fail(host::DosAccessDenied, resolved.refused);
    if (mode == Does::New) {
        if (!resolved.path.empty())
            Fail(ExitCannotWrite, path + " is there already; --new makes a new settings file only");
        if (resolved.error != ENOENT)
            Fail(ExitCannotWrite, "cannot make " + path + ": " + std::strerror(resolved.error));
        ChangeSettingsFile(inv, false);
    }
    if (resolved.path.empty())
        Fail(ExitNoInput, "cannot open " + path + ": " + std::strerror(resolved.error));
    if (!resolved.regularFile) NotAProgramFile(path);
    if (host::ProgramPath() == resolved.path) {
        UsageError(path + " is keelswap-config itself; name a copy of keelswap");
    }
    if (inv.upgrade) {
        if (host::IsInstalledCopy(resolved.path)) {
            const auto refusal =
                host::InstalledCopyRefusal(path, "keelswap-config BBSDIR/keelswap --configured 1 ...");
            FailLines(host::DosAccessDenied, {refusal[0], refusal[1], refusal[2]});
        }
        // The program file's lock, as a change of its settings takes it.
        host::BoardLocks lock;
        TakeLock(lock, host::ProgramLockPath(resolved.path), inv.waitSeconds);
        const std::string program = host::ProgramPath();
        const std::string installed = program.substr(0, program.rfind('/') + 1) + "keelswap";
        if (auto failed = config::UpgradeCopy(path, installed)) Fail(failed->exitCode, failed->message);
        std::printf("%s: now the program of %s, with its own settings\n", base::VisibleHost(path).c_str(),
                    base::VisibleHost(installed).c_str());
        ExitAfterOutput(0);
    }
    std::vector<uint8_t> file = ReadFile(path);
    const uint8_t(&marker)[5] = config::ShippedConfigBlock().ConfigMarker.text;
    // A file that holds no settings block is a settings file.
    if (!config::FindSettingsBlock(file.data(), file.size(), marker, config::SavedSize))
        ChangeSettingsFile(inv, true);
    if (mode == Does::Check)
        Fail(ExitNoBlock, path + " is a program file, not a settings file: --check reads settings files");
    if (mode == Does::Systemd)
        Fail(ExitNoBlock, path +
                              " is a program file, not a settings file: --systemd reads the settings file "
                              "that the units run, /etc/keelswap/NAME.conf");

    const bool changes = !inv.changes.empty() || mode == Does::Import;
    for (const auto& [option, given] : inv.changes) {
        if (option->setting != nullptr && !option->setting->inBlock)
            Fail(ExitNoBlock,
                 given.option + ": a program file's block has no place for it; it stands in a settings file");
    }
    if (changes && host::IsInstalledCopy(resolved.path)) {
        const auto refusal =
            host::InstalledCopyRefusal(path, "keelswap-config BBSDIR/keelswap --configured 1 ...");
        FailLines(host::DosAccessDenied,
                  {refusal[0], refusal[1], refusal[2],
                   "or give the board a settings file: keelswap-config BBSDIR/board.conf --new ..."});
    }

    // A change takes the program file's lock before it reads the file, as the setup's save and
    // a run do, so that two changes at once both survive.
    host::BoardLocks lock;
    if (changes) {
        TakeLock(lock, host::ProgramLockPath(resolved.path), inv.waitSeconds);
        file = ReadFile(path);
    }
    const auto found = config::FindSettingsBlock(file.data(), file.size(), marker, config::SavedSize);
    if (!found) {
        Fail(ExitNoBlock, "no settings block in " + path + ": it is not a keelswap program file");
    }

    ConfigBlock block = config::ShippedConfigBlock();
    std::memcpy(config::BlockBytes(block) + config::SavedOffset, file.data() + *found, config::SavedSize);
    if (mode == Does::Export) Export(block, path);
    if (mode == Does::Import) block = Imported(block, inv.imported);
    convert::Settings settings{block, {}};
    for (const auto& [option, given] : inv.changes) {
        Apply(settings, *option, given);
        if (option->setting != nullptr && option->setting->isPath) WarnOfMissingDirectory(given, false);
    }
    if (changes) {
        std::memcpy(file.data() + *found, config::BlockBytes(settings.block) + config::SavedOffset,
                    config::SavedSize);
        Replace(path, std::string(reinterpret_cast<const char*>(file.data()), file.size()));
        WarnOfSettings(settings.block);
    }
    if (inv.show) Show(settings);
    ExitAfterOutput(0);
}
