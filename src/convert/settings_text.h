#pragma once
// SPDX-License-Identifier: MIT
// The settings as text: the one parser and writer of settings files, which the run
// (--settings) and keelswap-config share, and the table of settings that keelswap-config's
// options are made from.
//
// One setting a line: the name (keelswap-config's option without its dashes), blanks, and the
// value word for word ("messages-ra-path /bbs/ra/MESSAGES.RA", "group B:write=30"). A value
// with a leading or trailing blank, an empty one and one that begins with '"' stand in double
// quotes, with \" and \\ inside. A line whose first non-blank is '#' is a comment; blank
// lines are ignored. Paths are bytes: the file's bytes are the path's. A setting stands once
// per key: its name, plus the kind and letter where it has them ("default read",
// "group B:write"). Actions that work in the order given (groups-from-default) and the
// caller's own choices (changed-exit) do not stand in a file.

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_block.h"
#include "convert/outputs.h"
#include "convert/warning_kinds.h"

namespace convert {

// The run options that a settings file may give, beside the block, and where the run's own
// files live. Unset ones leave the command line's choice, or its default.
struct RunSettings {
    std::string log;  // a host path; empty for none
    std::optional<int> backups;
    std::optional<int> wait;
    bool strict = false;
    bool brief = false;
    IgnoredWarnings ignored;     // ignore-warning NAME, once per name
    std::string imailFormat;     // as --imail-format names it; empty: IMAIL.CF or the records tell
    std::string stateDirectory;  // a host path; empty: the settings file's directory
};

struct Settings {
    BoardSettings block;  // the block, and the outputs kept beside it
    RunSettings run;
};

// The values the number settings take, the command line's too: low to high, except one
// (none when below low).
struct NumberRange {
    int low, high, except = std::numeric_limits<int>::min();
};
constexpr NumberRange BackupsRange{0, 99};
constexpr NumberRange WaitRange{0, 86400};

// What a settings file starts from: the shipped values, configured, with every output off.
Settings SettingsFileDefaults();

// One entry of the table.
struct Setting {
    std::string name;       // "messages-ra-path"
    const char* valueName;  // "on|off", "PATH", ... for the help and the messages
    std::string help;
    bool inBlock;  // a program file's block holds it
    bool isPath;   // a path, which in a file is relative to the file's directory
    // Sets it from value; the empty text, or what is wrong with value. base, when not empty,
    // is the directory that a relative path is found from.
    std::function<std::string(Settings&, const std::string& value, const std::string& base)> apply;
    // Its key for a value: the name, or name and kind ("group B:write").
    std::function<std::string(const std::string& value)> key;
    // The values it has in settings, as apply takes them back, one a key (none where unset).
    std::function<std::vector<std::string>(const Settings&)> values;
};

// Every setting, in the order keelswap-config lists them and a written file holds them.
const std::vector<Setting>& SettingsTable();
const Setting* FindSetting(std::string_view name);

// The names keelswap-config knows that a file refuses, with why; nullptr for any other name.
const char* RefusedInFile(std::string_view name);

// A line of a settings file.
struct SettingsLine {
    std::string text = {};             // as in the file, without its line end
    const Setting* setting = nullptr;  // nullptr: a comment, a blank line, or a bad line
    std::string value = {};            // the value, unquoted
    std::string key = {};
};

// A settings file as read: its lines, kept for an edit.
struct SettingsText {
    std::vector<SettingsLine> lines;
    bool endsInLineEnd = true;
};

// A bad line: its number (1 first) and what is wrong.
struct SettingsError {
    size_t line;
    std::string what;
};

// Reads text into lines and settings (from SettingsFileDefaults()). Every bad line is an
// error; settings then holds what the good lines gave. base as for Setting::apply.
std::vector<SettingsError> ParseSettingsText(std::string_view text, const std::string& base,
                                             SettingsText& lines, Settings& settings);

// The line "NAME VALUE", the value quoted where it must be; nothing when the value cannot
// stand in a file (it holds a line end).
std::optional<std::string> SettingLine(const std::string& name, const std::string& value);

// Every setting of settings as lines, in the table's order (the run options only where set).
// A value that cannot stand in a file is named in unwritable.
std::string SettingsFileText(const Settings& settings, std::vector<std::string>& unwritable);

// Changes lines from before's values to after's: a changed setting's line is rewritten in
// place, a new one appended; comments and every other line stay as they are. A value that
// cannot stand in a file is named in unwritable.
void UpdateSettingsText(SettingsText& lines, const Settings& before, const Settings& after,
                        std::vector<std::string>& unwritable);
std::string JoinSettingsText(const SettingsText& lines);

}  // namespace convert
