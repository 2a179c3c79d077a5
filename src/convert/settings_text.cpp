// SPDX-License-Identifier: MIT
#include "convert/settings_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

#include "base/strings.h"
#include "config/shipped_config.h"
#include "convert/imail_layout.h"
#include "convert/outputs.h"

namespace convert {
namespace {

// A line end or '\r' is not a blank here, so the parser deals with those itself before it trims.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Letter case does not matter, so "ON" and "on" both give 1. For any other text out keeps its
// value, and the message quotes the text as it was written.
std::string ParseSwitch(const std::string& value, uint8_t& out) {
    const std::string v = base::LowerCase(value);
    if (v == "on" || v == "1") {
        out = 1;
        return {};
    }
    if (v == "off" || v == "0") {
        out = 0;
        return {};
    }
    return "a switch is on or off, not '" + value + "'";
}

// The whole text must be one decimal number: std::from_chars skips no blanks and takes no leading
// '+', and the end check refuses a tail such as "5s". A number too large for long comes back as an
// error, like one outside the range. out is written only on success.
std::string ParseNumber(const std::string& text, const NumberRange& range, long& out) {
    long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < range.low ||
        v > range.high || v == range.except) {
        std::string why = "'" + text + "' is not a number from " + std::to_string(range.low) + " to " +
                          std::to_string(range.high);
        // The default except is the lowest int, which is below low, so the message names an
        // exception only where the range really has one.
        if (range.except >= range.low) why += ", except " + std::to_string(range.except);
        return why;
    }
    out = v;
    return {};
}

// LEVEL[/A/B/C/D] into an access set.
std::string ParseAccess(const std::string& text, config::AccessSet& set) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs one step past the last character so that the end of the text closes the last
    // part as a '/' would. "30/1/2/3/4" gives five parts, and an empty text gives one empty part,
    // which ParseNumber then refuses.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 1 && parts.size() != 5) return "access is LEVEL or LEVEL/A/B/C/D, not '" + text + "'";
    long n = 0;
    // The level is 16 bits and may be written signed or unsigned: -1 and 65535 both store 0xFFFF.
    // AccessText writes the signed form, so its output has to stay inside this range.
    if (std::string bad = ParseNumber(parts[0], {-32768, 65535}, n); !bad.empty()) return bad;
    set.Security = static_cast<uint16_t>(n);
    // With a level alone this loop does not run and the flags stay as the caller passed them in. A
    // bad flag returns with the level already stored, so callers hand in a copy and store it back
    // only on success.
    for (size_t k = 1; k < parts.size(); ++k) {
        if (std::string bad = ParseNumber(parts[k], {0, 255}, n); !bad.empty()) return bad;
        set.Flags[k - 1] = static_cast<uint8_t>(n);
    }
    return {};
}

// KIND=LEVEL[/A/B/C/D] into access.
std::string ParseKindAccess(const std::string& text, config::GroupAccess& access) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return "access is KIND=LEVEL[/A/B/C/D], not '" + text + "'";
    const std::string kind = text.substr(0, eq);
    // Only the chosen kind is parsed into; the other two keep what access held on entry. That lets
    // one line change one kind of a group.
    config::AccessSet* set = kind == "read"    ? &access.Read
                             : kind == "write" ? &access.Write
                             : kind == "sysop" ? &access.Sysop
                                               : nullptr;
    if (set == nullptr) return "the kind of access is read, write or sysop, not '" + kind + "'";
    return ParseAccess(text.substr(eq + 1), *set);
}

// An empty path does not count as relative, so Resolved leaves it empty instead of turning it into
// the base directory. A leading backslash counts as absolute, just as a slash does.
bool IsRelative(const std::string& path) {
    return !path.empty() && path.front() != '/' && path.front() != '\\';
}

// A plain join that leaves ".." and links alone: "logs/run.log" with base "/etc/keelswap" becomes
// "/etc/keelswap/logs/run.log". With an empty base the path is kept as written, which is how a
// caller asks for no resolving.
std::string Resolved(const std::string& path, const std::string& base) {
    return base.empty() || !IsRelative(path) ? path : base + "/" + path;
}

std::string SetPath(const std::string& value, const std::string& base,
                    config::CountedString<config::PathCapacity>& field) {
    // The length is checked after resolving, since the resolved path is what the field stores: a
    // short relative path can still be too long once base is put before it. On failure the field
    // is left untouched.
    const std::string path = Resolved(value, base);
    if (path.size() > config::PathCapacity) {
        // The directory is added to the message only when it changed the path, as otherwise the
        // length given would not match what the user wrote.
        return "a path has at most " + std::to_string(config::PathCapacity) + " characters, this one " +
               std::to_string(path.size()) + (path == value ? "" : " (found from " + base + ")");
    }
    field.Set(path);
    // Bytes of a longer text before are cleared, so that the same settings give the same block.
    std::memset(field.text + field.length, 0, sizeof field.text - field.length);
    return {};
}

// The level is written signed, so 40000 comes out as -25536, which ParseAccess turns back into
// 40000. All four flags are written too, so reading the text back sets the whole access set and
// does not depend on earlier flags.
std::string AccessText(const config::AccessSet& a) {
    return std::to_string(static_cast<int16_t>(a.Security)) + "/" + std::to_string(a.Flags[0]) + "/" +
           std::to_string(a.Flags[1]) + "/" + std::to_string(a.Flags[2]) + "/" + std::to_string(a.Flags[3]);
}

// One value per kind, each of which has its own key. The prefix is empty for the default access
// and "B:" for group B, giving "B:write=30/0/0/0/0".
std::vector<std::string> AccessValues(const std::string& prefix, const config::GroupAccess& a) {
    return {prefix + "read=" + AccessText(a.Read), prefix + "write=" + AccessText(a.Write),
            prefix + "sysop=" + AccessText(a.Sysop)};
}

// Writes back what config::DefaultAccess gathers from the block. All three kinds are stored, so
// access must start from the current defaults when just one kind is to change.
void SetDefault(config::ConfigBlock& b, const config::GroupAccess& a) {
    b.DefaultReadSecurity.Set(a.Read.Security);
    b.DefaultWriteSecurity.Set(a.Write.Security);
    b.DefaultSysopSecurity.Set(a.Sysop.Security);
    std::memcpy(b.DefaultReadFlags, a.Read.Flags, 4);
    std::memcpy(b.DefaultWriteFlags, a.Write.Flags, 4);
    std::memcpy(b.DefaultSysopFlags, a.Sysop.Flags, 4);
}

// The key is the part before '=': "group" with "B:write=30" gives "group B:write". It is built
// before the value is checked, so it must cope with any text; without an '=' the whole value goes
// into the key.
std::string NameKey(const std::string& name, const std::string& value) {
    return name + " " + value.substr(0, value.find('='));
}

// The member pointer is captured, so one entry works on any Settings passed to it. values gives
// exactly one path even when that path is empty, and ParseSettingsText relies on this when it
// takes the first value of a path in the block.
Setting PathSetting(std::string name, std::string help,
                    config::CountedString<config::PathCapacity> config::ConfigBlock::*field) {
    return {std::move(name),
            "PATH",
            std::move(help),
            true,
            true,
            [field](Settings& s, const std::string& v, const std::string& base) {
                return SetPath(v, base, s.block.*field);
            },
            nullptr,
            [field](const Settings& s) { return std::vector<std::string>{(s.block.*field).Get()}; }};
}

// An unset number gives no value, so a written file has no line for it. The cast to int loses
// nothing, because the bounds of the range are ints themselves.
Setting RunNumber(std::string name, std::string help, NumberRange range,
                  std::optional<int> RunSettings::*field) {
    return {std::move(name),
            "N",
            std::move(help),
            false,
            false,
            [range, field](Settings& s, const std::string& v, const std::string&) {
                long n = 0;
                std::string bad = ParseNumber(v, range, n);
                if (bad.empty()) s.run.*field = static_cast<int>(n);
                return bad;
            },
            nullptr,
            [field](const Settings& s) {
                return s.run.*field ? std::vector<std::string>{std::to_string(*(s.run.*field))}
                                    : std::vector<std::string>{};
            }};
}

// An empty string in RunSettings means unset, so an empty value is refused instead of being stored
// as one. valueName is kept as a bare pointer and must outlive the table; the callers pass
// literals.
Setting RunPath(std::string name, const char* valueName, std::string help, std::string RunSettings::*field) {
    return {std::move(name),
            valueName,
            std::move(help),
            false,
            true,
            [field](Settings& s, const std::string& v, const std::string& base) {
                if (v.empty()) return std::string("the path is empty");
                s.run.*field = Resolved(v, base);
                return std::string();
            },
            nullptr,
            [field](const Settings& s) {
                return (s.run.*field).empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{s.run.*field};
            }};
}

// The order of the push_back calls is the order of the lines in a written file. The entries for
// outputs keep the Output pointers, so those objects must live as long as the table does.
std::vector<Setting> MakeTable() {
    std::vector<Setting> table;
    table.push_back(PathSetting("imail-ar", "where IMAIL.AR is", &config::ConfigBlock::ImailArPath));
    // Each output's switch and path, kept where its entry says (the block, or beside it).
    for (const Output* o : OutputsInSetupOrder()) {
        table.push_back(
            {o->option, "on|off", o->switchHelp, o->InBlock(), false,
             [o](Settings& s, const std::string& v, const std::string&) {
                 return ParseSwitch(v, o->Switch(s.block));
             },
             nullptr,
             [o](const Settings& s) { return std::vector<std::string>{o->On(s.block) ? "on" : "off"}; }});
        table.push_back({std::string(o->option) + "-path", "PATH", o->pathHelp, o->InBlock(), true,
                         [o](Settings& s, const std::string& v, const std::string& base) {
                             return SetPath(v, base, o->PathOf(s.block));
                         },
                         nullptr,
                         [o](const Settings& s) { return std::vector<std::string>{o->Path(s.block)}; }});
    }
    table.push_back({"default", "KIND=LEVEL[/A/B/C/D]", "default access; KIND read, write, sysop", true,
                     false,
                     [](Settings& s, const std::string& v, const std::string&) {
                         // Starting from the current defaults keeps the other two kinds, and the
                         // flags too when a level stands alone: "write=30" changes nothing but the
                         // write level.
                         config::GroupAccess access = config::DefaultAccess(s.block);
                         std::string bad = ParseKindAccess(v, access);
                         if (bad.empty()) SetDefault(s.block, access);
                         return bad;
                     },
                     [](const std::string& v) { return NameKey("default", v); },
                     [](const Settings& s) { return AccessValues("", config::DefaultAccess(s.block)); }});
    table.push_back(
        {"group", "LETTER:KIND=LEVEL[/A/B/C/D]", "the access of group A to Z", true, false,
         [](Settings& s, const std::string& v, const std::string&) {
             // The size test comes first because v[0] and v[1] are read after it. Small letters
             // are refused, so "b:write" cannot become a second key for group B.
             if (v.size() < 3 || v[0] < 'A' || v[0] > 'Z' || v[1] != ':')
                 return "a group is LETTER:KIND=LEVEL[/A/B/C/D] with LETTER from A to Z, not '" + v + "'";
             // Groups count from 1 in the block: A is 1, B is 2, Z is 26. The values function
             // below undoes this with 'A' + g - 1.
             const int group = v[0] - 'A' + 1;
             config::GroupAccess access = config::GroupAccessOf(s.block, group);
             std::string bad = ParseKindAccess(v.substr(2), access);
             if (bad.empty()) config::SetGroupAccess(s.block, group, access);
             return bad;
         },
         [](const std::string& v) { return NameKey("group", v); },
         [](const Settings& s) {
             std::vector<std::string> values;
             for (int g = 1; g <= config::GroupCount; ++g) {
                 for (std::string& v : AccessValues(std::string(1, static_cast<char>('A' + g - 1)) + ":",
                                                    config::GroupAccessOf(s.block, g)))
                     values.push_back(std::move(v));
             }
             return values;
         }});
    table.push_back(RunPath("log", "FILE", "a run appends itself to the log FILE", &RunSettings::log));
    table.push_back(RunNumber("backups", "a run keeps the replaced files of the last N runs", BackupsRange,
                              &RunSettings::backups));
    table.push_back(
        RunNumber("wait", "a run waits up to N seconds for a lock", WaitRange, &RunSettings::wait));
    table.push_back({"strict", "on|off", "a run stops on any warning, nothing written", false, false,
                     [](Settings& s, const std::string& v, const std::string&) {
                         // The switch is parsed into a local first, so a bad value leaves the
                         // setting as it was.
                         uint8_t on = 0;
                         std::string bad = ParseSwitch(v, on);
                         if (bad.empty()) s.run.strict = on != 0;
                         return bad;
                     },
                     nullptr,
                     [](const Settings& s) {
                         return s.run.strict ? std::vector<std::string>{"on"} : std::vector<std::string>{};
                     }});
    table.push_back({"brief", "on|off", "a run logs no line per area", false, false,
                     [](Settings& s, const std::string& v, const std::string&) {
                         uint8_t on = 0;
                         std::string bad = ParseSwitch(v, on);
                         if (bad.empty()) s.run.brief = on != 0;
                         return bad;
                     },
                     nullptr,
                     [](const Settings& s) {
                         return s.run.brief ? std::vector<std::string>{"on"} : std::vector<std::string>{};
                     }});
    table.push_back({"ignore-warning", "NAME",
                     "a run leaves warnings [NAME] out of standard error and strict", false, false,
                     [](Settings& s, const std::string& v, const std::string&) {
                         const std::optional<WarningKind> kind = WarningKindNamed(v);
                         if (!kind) {
                             // The message lists the names from WarningKinds itself, so a kind
                             // added to that table shows up here without a change.
                             std::string known;
                             for (const WarningKindName& k : WarningKinds)
                                 known += (known.empty() ? "" : ", ") + std::string(k.name);
                             return "the names of warnings are " + known + ", not '" + v + "'";
                         }
                         // Applying the same name twice has no further effect, which keeps the
                         // list free of duplicates even for a caller that does not check keys.
                         if (!IsIgnored(s.run.ignored, *kind)) s.run.ignored.push_back(*kind);
                         return std::string();
                     },
                     // Keyed by its name: it stands once per name.
                     [](const std::string& v) { return "ignore-warning " + v; },
                     [](const Settings& s) {
                         std::vector<std::string> names;
                         for (const WarningKind kind : s.run.ignored)
                             names.emplace_back(NameOf(kind));
                         return names;
                     }});
    table.push_back({"imail-format", ImailFormatChoices, "a run reads IMAIL.AR in this layout", false, false,
                     [](Settings& s, const std::string& v, const std::string&) {
                         // The name is only checked here and is stored as text, so values can give
                         // back exactly what was written.
                         if (!ImailFormatNamed(v))
                             return "the layouts are " + std::string(ImailFormatChoices) + ", not '" + v +
                                    "'";
                         s.run.imailFormat = v;
                         return std::string();
                     },
                     nullptr,
                     [](const Settings& s) {
                         return s.run.imailFormat.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{s.run.imailFormat};
                     }});
    table.push_back(RunPath("state-directory", "DIR", "where the runs keep their lock and generations",
                            &RunSettings::stateDirectory));
    // Entries that passed nullptr stand once per file, so their key is the name whatever the value
    // is. Callers call key without testing it, and calling an empty std::function throws. The name
    // is captured by copy, so the key does not depend on the entry.
    for (Setting& s : table) {
        if (s.key == nullptr) s.key = [name = s.name](const std::string&) { return name; };
    }
    return table;
}

// The text of a quoted value from its opening quote; nothing when it is malformed (why says).
std::optional<std::string> Unquoted(std::string_view rest, std::string& why) {
    std::string value;
    // The caller has already seen the opening quote at position 0. From there "a \"b\"" in quotes
    // gives a "b" with its inner quotes, and a backslash meant as itself has to be doubled.
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\') {
            if (i + 1 >= rest.size() || (rest[i + 1] != '"' && rest[i + 1] != '\\')) {
                why = "a quoted value takes only \\\" and \\\\ after a backslash";
                return std::nullopt;
            }
            ++i;
        }
        value += rest[i];
    }
    // The loop ends either on the closing quote or at the end of the text; the latter means that
    // no unescaped quote was found.
    if (i >= rest.size()) {
        why = "the quoted value has no closing quote";
        return std::nullopt;
    }
    for (++i; i < rest.size(); ++i) {
        if (!IsBlank(rest[i])) {
            why = "text follows the closing quote";
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

Settings SettingsFileDefaults() {
    // No marker: a settings file's block is never saved into a program file.
    Settings s{config::ShippedSettings(), {}};
    // The shipped block is changed in two ways: it is marked configured, and every output is
    // switched off, so that an output runs only where a line turns it on. The paths stay as
    // shipped.
    s.block.Configured = 1;
    for (const Output& o : Outputs())
        o.Switch(s.block) = 0;
    return s;
}

// Built on the first call and not changed afterwards, so pointers to its entries stay valid.
// FindSetting returns such pointers and SettingsLine keeps them.
const std::vector<Setting>& SettingsTable() {
    static const std::vector<Setting> table = MakeTable();
    return table;
}

// The match is exact, including letter case. A name that is not found gives nullptr, which the
// parser reports as an unknown setting.
const Setting* FindSetting(std::string_view name) {
    for (const Setting& s : SettingsTable()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const char* RefusedInFile(std::string_view name) {
    if (name == "groups-from-default")
        return "an action in the order given, which a file does not take: a file states values (give each "
               "group's access)";
    if (name == "configured") return "a settings file is always configured";
    if (name == "changed-exit") return "a choice of the caller, given on the command line only";
    return nullptr;
}

std::vector<SettingsError> ParseSettingsText(std::string_view text, const std::string& base,
                                             SettingsText& lines, Settings& settings) {
    std::vector<SettingsError> errors;
    std::map<std::string, size_t> seen;
    lines = {};
    settings = SettingsFileDefaults();
    // The shipped paths, where no line gives one, are found from base as a line's would be; one
    // too long for the block then is empty (a run names it), never found from elsewhere.
    for (const Setting& s : SettingsTable()) {
        // The inBlock test matters for more than scope: a run path that is unset has no values,
        // and front() on an empty vector is undefined.
        if (s.isPath && s.inBlock && !base.empty() &&
            !s.apply(settings, s.values(settings).front(), base).empty())
            (void)s.apply(settings, "", "");
    }
    // An empty text counts as ended, so the first line appended to it gets a line end of its own.
    lines.endsInLineEnd = text.empty() || text.back() == '\n';
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        // The kept text still has a '\r' from a CRLF file, while rest drops it for parsing. Lines
        // that are not edited are thus written back byte for byte.
        SettingsLine line{std::string(text.substr(start, end - start))};
        start = end + 1;
        std::string_view rest = line.text;
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        while (!rest.empty() && IsBlank(rest.front()))
            rest.remove_prefix(1);
        // Records the error but does not leave the line, so each use is followed by a continue, or
        // reaches one. Parsing goes on and later bad lines are reported as well.
        const auto fail = [&](std::string what) { errors.push_back({number, std::move(what)}); };
        if (rest.empty() || rest.front() == '#') {
            lines.lines.push_back(std::move(line));
            continue;
        }
        size_t n = 0;
        while (n < rest.size() && !IsBlank(rest[n]))
            ++n;
        const std::string name(rest.substr(0, n));
        rest.remove_prefix(n);
        while (!rest.empty() && IsBlank(rest.front()))
            rest.remove_prefix(1);
        while (!rest.empty() && IsBlank(rest.back()))
            rest.remove_suffix(1);
        const Setting* setting = FindSetting(name);
        lines.lines.push_back(std::move(line));
        SettingsLine& kept = lines.lines.back();
        if (setting == nullptr) {
            if (const char* why = RefusedInFile(name)) {
                fail("'" + name + "' cannot stand in a settings file: " + why);
            } else if (const size_t dashes = name.find_first_not_of('-');
                       dashes != 0 && dashes != std::string::npos &&
                       FindSetting(name.substr(dashes)) != nullptr) {
                fail("unknown setting '" + name + "': a name stands without its dashes");
            } else {
                fail("unknown setting '" + name + "'");
            }
            continue;
        }
        // An empty value that is meant has to be written as "", which reaches the quoted branch
        // below.
        if (rest.empty()) {
            fail(name + " needs its value: " + setting->valueName);
            continue;
        }
        std::string value(rest);
        if (rest.front() == '"') {
            std::string why;
            const auto unquoted = Unquoted(rest, why);
            if (!unquoted) {
                fail(name + ": " + why);
                continue;
            }
            value = *unquoted;
        }
        const std::string key = setting->key(value);
        if (const auto [at, fresh] = seen.emplace(key, number); !fresh) {
            fail("'" + key + "' is given twice, first on line " + std::to_string(at->second));
            continue;
        }
        if (std::string bad = setting->apply(settings, value, base); !bad.empty()) {
            fail(name + ": " + bad);
            continue;
        }
        // Only a line that was applied gets its setting. Bad lines keep nullptr, so
        // UpdateSettingsText passes over them when it looks for the line to rewrite.
        kept.setting = setting;
        kept.value = std::move(value);
        kept.key = key;
    }
    return errors;
}

std::optional<std::string> SettingLine(const std::string& name, const std::string& value) {
    // A '\n' would split the value over two lines and a '\r' at the end would be dropped on
    // reading. Quotes help with neither, since the parser splits lines before it looks at quotes.
    if (value.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    // These are the values that the parser would trim, miss or take as quoted. A quote or
    // backslash further in needs nothing, because an unquoted value is read word for word. The
    // empty test must come first, as front() and back() need a character.
    const bool quote =
        value.empty() || IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"';
    if (!quote) return name + " " + value;
    std::string line = name + " \"";
    for (const char c : value) {
        if (c == '"' || c == '\\') line += '\\';
        line += c;
    }
    return line + "\"";
}

std::string SettingsFileText(const Settings& settings, std::vector<std::string>& unwritable) {
    std::string text;
    for (const Setting& s : SettingsTable()) {
        // A value that cannot be written is named by its key and left out, and the rest is still
        // written. The caller has to look at unwritable to know that the text is complete.
        for (const std::string& value : s.values(settings)) {
            const auto line = SettingLine(s.name, value);
            if (!line) {
                unwritable.push_back(s.key(value));
                continue;
            }
            text += *line + "\n";
        }
    }
    return text;
}

void UpdateSettingsText(SettingsText& lines, const Settings& before, const Settings& after,
                        std::vector<std::string>& unwritable) {
    for (const Setting& s : SettingsTable()) {
        const std::vector<std::string> old = s.values(before);
        for (const std::string& value : s.values(after)) {
            // Values are compared one by one, so a change to group B's write access leaves the
            // lines for its read and sysop access alone, including a short form such as
            // "B:read=30".
            if (std::find(old.begin(), old.end(), value) != old.end()) continue;
            const std::string key = s.key(value);
            const auto text = SettingLine(s.name, value);
            if (!text) {
                unwritable.push_back(key);
                continue;
            }
            SettingsLine* line = nullptr;
            // Lines are matched by key, not by value, since the value is what changed. The parser
            // gives a setting to one line per key at most.
            for (SettingsLine& l : lines.lines) {
                if (l.setting != nullptr && l.key == key) line = &l;
            }
            if (line == nullptr) {
                if (!lines.endsInLineEnd && !lines.lines.empty()) lines.endsInLineEnd = true;
                // Appending may move the lines in memory, so the pointer is taken after it.
                lines.lines.push_back({});
                line = &lines.lines.back();
            }
            // The line keeps its indentation.
            const size_t indent = line->text.find_first_not_of(" \t");
            line->text = line->text.substr(0, indent == std::string::npos ? 0 : indent) + *text;
            // With these set, a later update finds the line by its key, also when it was appended
            // here.
            line->setting = &s;
            line->value = value;
            line->key = key;
        }
    }
}

// The reverse of the split in ParseSettingsText: lines that were not edited join to the bytes that
// were read. The last line gets its '\n' only if the text had one there or a line was appended.
std::string JoinSettingsText(const SettingsText& lines) {
    std::string text;
    for (size_t i = 0; i < lines.lines.size(); ++i) {
        text += lines.lines[i].text;
        if (i + 1 < lines.lines.size() || lines.endsInLineEnd) text += '\n';
    }
    return text;
}

}  // namespace convert
