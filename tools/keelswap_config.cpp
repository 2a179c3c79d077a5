// keelswap-config: reads and writes the settings block of a keelswap program file, as the
// setup's save does (the 1,240 bytes after the last marker), so that a copy can be set up
// without the setup screens: for the demo, the tests, and operators who script installs.
//
//   keelswap-config FILE [--show] [settings ...]
//
// It never touches its own file, and it replaces FILE crash-safely, keeping its permissions.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "config/config_marker.h"
#include "host/program_env.h"
#include "host/replacing_file.h"

namespace {

using config::ConfigBlock;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "keelswap-config: %s\n", message.c_str());
    std::exit(2);
}

void Usage() {
    std::printf(
        "Usage: keelswap-config FILE [options]\n"
        "Reads and changes the settings stored in the keelswap program FILE.\n"
        "  --show                       print the settings (after the changes)\n"
        "  --configured 0|1             1: FILE runs without the setup screens\n"
        "  --messages-ra on|off         write MESSAGES.RA     --messages-ra-path PATH\n"
        "  --config-bbs on|off          update CONFIG.BBS     --config-bbs-path PATH\n"
        "  --areas-bbs on|off           write AREAS.BBS       --areas-bbs-path PATH\n"
        "  --folder-sys on|off          rewrite FOLDER.SYS    --folder-sys-path PATH\n"
        "  --imail-ar PATH              where IMAIL.AR is\n"
        "  --default KIND=LEVEL[/A/B/C/D]       default access (KIND read, write or sysop;\n"
        "                                       flag bytes A to D as numbers 0 to 255)\n"
        "  --group LETTER:KIND=LEVEL[/A/B/C/D]  the access of group A to Z\n"
        "  --groups-from-default        give all 26 groups the default access\n");
}

uint8_t ParseSwitch(const std::string& v) {
    if (v == "on" || v == "1") return 1;
    if (v == "off" || v == "0") return 0;
    Fail("a switch is on or off, not '" + v + "'");
}

long ParseNumber(const std::string& text, long low, long high) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) {
        Fail("'" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return v;
}

// LEVEL[/A/B/C/D] into an access set.
void ParseAccess(const std::string& text, config::AccessSet& set) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 1 && parts.size() != 5) Fail("access is LEVEL or LEVEL/A/B/C/D, not '" + text + "'");
    set.Security = static_cast<uint16_t>(ParseNumber(parts[0], -32768, 65535));
    for (size_t k = 1; k < parts.size(); ++k)
        set.Flags[k - 1] = static_cast<uint8_t>(ParseNumber(parts[k], 0, 255));
}

config::AccessSet& Kind(config::GroupAccess& access, const std::string& kind) {
    if (kind == "read") return access.Read;
    if (kind == "write") return access.Write;
    if (kind == "sysop") return access.Sysop;
    Fail("the kind of access is read, write or sysop, not '" + kind + "'");
}

void SetDefault(ConfigBlock& b, const config::GroupAccess& a) {
    b.DefaultReadSecurity.Set(a.Read.Security);
    b.DefaultWriteSecurity.Set(a.Write.Security);
    b.DefaultSysopSecurity.Set(a.Sysop.Security);
    std::memcpy(b.DefaultReadFlags, a.Read.Flags, 4);
    std::memcpy(b.DefaultWriteFlags, a.Write.Flags, 4);
    std::memcpy(b.DefaultSysopFlags, a.Sysop.Flags, 4);
}

void PrintAccess(const char* name, const config::GroupAccess& a) {
    std::printf("%-8s read %d/%u/%u/%u/%u  write %d/%u/%u/%u/%u  sysop %d/%u/%u/%u/%u\n", name,
                static_cast<int16_t>(a.Read.Security), a.Read.Flags[0], a.Read.Flags[1], a.Read.Flags[2],
                a.Read.Flags[3], static_cast<int16_t>(a.Write.Security), a.Write.Flags[0], a.Write.Flags[1],
                a.Write.Flags[2], a.Write.Flags[3], static_cast<int16_t>(a.Sysop.Security), a.Sysop.Flags[0],
                a.Sysop.Flags[1], a.Sysop.Flags[2], a.Sysop.Flags[3]);
}

void Show(const ConfigBlock& b) {
    std::printf("configured   %u\n", b.Configured);
    std::printf("imail-ar     %s\n", b.ImailArPath.Get().c_str());
    std::printf("messages-ra  %-3s %s\n", b.MakeMessagesRa ? "on" : "off", b.MessagesRaPath.Get().c_str());
    std::printf("config-bbs   %-3s %s\n", b.MakeConfigBbs ? "on" : "off", b.ConfigBbsPath.Get().c_str());
    std::printf("areas-bbs    %-3s %s\n", b.MakeAreasBbs ? "on" : "off", b.AreasBbsPath.Get().c_str());
    std::printf("folder-sys   %-3s %s\n", b.MakeFolderSys ? "on" : "off", b.FolderSysPath.Get().c_str());
    PrintAccess("default", config::DefaultAccess(b));
    for (int g = 1; g <= config::GroupCount; ++g) {
        const char name[] = {'g', 'r', 'o', 'u', 'p', ' ', static_cast<char>('@' + g), '\0'};
        PrintAccess(name, config::GroupAccessOf(b, g));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    const std::string path = argv[1];
    char resolved[4096];
    if (::realpath(path.c_str(), resolved) == nullptr) Fail("cannot find " + path);
    if (host::ProgramPath() == resolved) Fail("will not change its own program file");

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) Fail("cannot read " + path);
    const auto found =
        config::FindConfigMarker(file.data(), file.size(), config::TheConfig.ConfigMarker.text);
    if (!found || *found + config::SavedSize > file.size()) Fail("no settings block in " + path);

    ConfigBlock block = config::TheConfig;
    std::memcpy(config::BlockBytes(block) + config::SavedOffset, file.data() + *found, config::SavedSize);

    bool show = false;
    bool changed = false;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--show") {
            show = true;
            continue;
        }
        if (opt == "--groups-from-default") {
            for (int g = 1; g <= config::GroupCount; ++g)
                config::SetGroupAccess(block, g, config::DefaultAccess(block));
            changed = true;
            continue;
        }
        if (i + 1 >= argc) Fail("'" + opt + "' needs a value (see --help)");
        const std::string v = argv[++i];
        changed = true;
        if (opt == "--configured")
            block.Configured = ParseSwitch(v);
        else if (opt == "--messages-ra")
            block.MakeMessagesRa = ParseSwitch(v);
        else if (opt == "--config-bbs")
            block.MakeConfigBbs = ParseSwitch(v);
        else if (opt == "--areas-bbs")
            block.MakeAreasBbs = ParseSwitch(v);
        else if (opt == "--folder-sys")
            block.MakeFolderSys = ParseSwitch(v);
        else if (opt == "--imail-ar")
            block.ImailArPath.Set(v);
        else if (opt == "--messages-ra-path")
            block.MessagesRaPath.Set(v);
        else if (opt == "--config-bbs-path")
            block.ConfigBbsPath.Set(v);
        else if (opt == "--areas-bbs-path")
            block.AreasBbsPath.Set(v);
        else if (opt == "--folder-sys-path")
            block.FolderSysPath.Set(v);
        else if (opt == "--default" || opt == "--group") {
            std::string entry = v;
            int group = 0;
            if (opt == "--group") {
                if (entry.size() < 3 || entry[0] < 'A' || entry[0] > 'Z' || entry[1] != ':') {
                    Fail("a group is LETTER:KIND=LEVEL[/A/B/C/D] with LETTER from A to Z");
                }
                group = entry[0] - 64;
                entry = entry.substr(2);
            }
            const size_t eq = entry.find('=');
            if (eq == std::string::npos) Fail("access is KIND=LEVEL[/A/B/C/D], not '" + entry + "'");
            config::GroupAccess access =
                group ? config::GroupAccessOf(block, group) : config::DefaultAccess(block);
            ParseAccess(entry.substr(eq + 1), Kind(access, entry.substr(0, eq)));
            if (group)
                config::SetGroupAccess(block, group, access);
            else
                SetDefault(block, access);
        } else {
            Fail("unknown option '" + opt + "' (see --help)");
        }
    }
    if (changed) {
        std::memcpy(file.data() + *found, config::BlockBytes(block) + config::SavedOffset, config::SavedSize);
        const int err = host::ReplaceWholeFile(path, file.data(), file.size());
        if (err != 0) Fail("cannot write " + path + " (error " + std::to_string(err) + ")");
    }
    if (show) Show(block);
    return 0;
}
