#pragma once
// SPDX-License-Identifier: MIT
// A settings file (convert/settings_text.h) read from disk, for a run (--settings FILE) and
// for keelswap-config, and the state directory: the one place where the runs of a settings
// file keep their own files (the lock of its settings, the manifests of kept generations),
// decided by the file alone, so that every run of one file uses the same lock and sees the
// same generations.
//
// A relative path in the file is found from the file's own directory (links resolved), not
// from where the run started. A board run from a settings file is run by one user, the state
// directory's owner.

#include <string>
#include <vector>

#include "convert/settings_text.h"

namespace convert {

// Exit code of a bad settings file, or of a state directory the run cannot use (EX_CONFIG).
constexpr int ConfigErrorExitCode = 78;

struct SettingsFile {
    std::string path;       // as given
    std::string directory;  // its directory: absolute, links resolved
    std::string bytes;      // as read
    SettingsText text;
    Settings settings;
};

// Why a settings file cannot be had: 0 when it can; otherwise the exit code (66: no such file,
// 5: a file not to be trusted, 78: bad lines) and the lines that say why, a bad line as
// "FILE:LINE: what is wrong", every bad line named. A line that begins with two blanks goes
// on from the line before it (the command that would do).
struct SettingsFileProblem {
    int code = 0;
    std::vector<std::string> lines;
};

// Reads the settings file at path into file. trusted: under the rules of host/files/trusted_file.h
// (a run); otherwise as keelswap-config reads the file it is pointed at. resolvePaths: the
// relative paths found from the file's directory (a run, a check); otherwise they are kept as
// written (an edit, an import).
SettingsFileProblem ReadSettingsFile(const std::string& path, bool trusted, bool resolvePaths,
                                     SettingsFile& file);

// The board's name: the settings file's name without its extension, NAME of
// /etc/keelswap/NAME.conf, which the units run as keelswap@NAME and whose state directory
// under them is /var/lib/keelswap/NAME.
std::string BoardName(const std::string& path);

// The state directory: the state-directory setting (found from the file's directory), or else
// the file's directory.
std::string StateDirectory(const SettingsFile& file);
// The path that the run's own files are named after: NAME in the state directory, for the
// settings file NAME (its lock NAME.lock, its manifests NAME.keelswap-RANDOM.gen).
std::string RunFilesPath(const SettingsFile& file);

// Whether this user may run the board of file: 0, or 5 (the state directory is not to be
// trusted, or another user's: the line names the user to run as) or 78 (it is missing or
// cannot be written: the line names it and the setting that would fix it).
SettingsFileProblem CheckStateDirectory(const SettingsFile& file);

// Writes the settings file back whole, crash-safe, keeping its owner and mode, with the
// settings changed from file.settings to changed (convert/settings_text.h, UpdateSettingsText).
// The file must still hold the bytes it was read with: otherwise 75 and nothing written.
SettingsFileProblem SaveSettingsFile(const SettingsFile& file, const Settings& changed);

}  // namespace convert
