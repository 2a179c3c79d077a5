// SPDX-License-Identifier: MIT
#include "convert/settings_file.h"

#include "base/run_stop.h"
#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"
#include "host/files/trusted_file.h"
#include "host/files/trusted_walk.h"

namespace convert {
namespace {

// Reads a board's settings file, finds and checks the directory where its runs keep their files,
// and writes changed settings back. ReadSettingsFile fills one SettingsFile with the bytes, their
// directory, the parsed text and the settings, and the later steps work from that record. The
// bytes are kept because saving compares them with the file as it is then. Failures come back as
// an exit code with the lines to show.
constexpr int NoInputExitCode = 66;

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SettingsFileProblem Problem(int code, std::string line) {
    return {code, {std::move(line)}};
}

}  // namespace

// Only the last ending goes: "/bbs/main.old.cfg" gives "main.old". A name whose only dot is its
// first character, such as ".main", is kept whole, as it would otherwise be empty.
std::string BoardName(const std::string& path) {
    const std::string name = BaseName(path);
    const size_t dot = name.find_last_of('.');
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

SettingsFileProblem ReadSettingsFile(const std::string& path, bool trusted, bool resolvePaths,
                                     SettingsFile& file) {
    // Cleared first, so that a failed read leaves nothing of an earlier file but the new path.
    file = {};
    file.path = path;
    const base::DosResult read = trusted ? host::ReadTrustedFile(path, file.bytes, file.directory)
                                         : host::ReadWholeFile(path, file.bytes, file.directory);
    if (read.Failed()) {
        // A file or directory that is not there gets the exit code for missing input; another
        // failure keeps its own code.
        const bool missing = read.code == host::DosFileNotFound || read.code == host::DosPathNotFound;
        return Problem(missing ? NoInputExitCode : read.code, read.note);
    }
    const std::vector<SettingsError> errors =
        ParseSettingsText(file.bytes, resolvePaths ? file.directory : "", file.text, file.settings);
    SettingsFileProblem problem;
    // Every error gets its own line, as "path:line: what", so that one run shows them all.
    for (const SettingsError& e : errors)
        problem.lines.push_back(host::ShownPath(path) + ":" + std::to_string(e.line) + ": " + e.what);
    if (!errors.empty()) problem.code = ConfigErrorExitCode;
    return problem;
}

// A relative setting counts from the settings file's directory, not the current one: "state" for a
// file in /bbs gives "/bbs/state".
std::string StateDirectory(const SettingsFile& file) {
    const std::string& set = file.settings.run.stateDirectory;
    if (set.empty()) return file.directory;
    return set.front() == '/' ? set : file.directory + "/" + set;
}

// The name keeps its ending, so boards whose settings files differ in name can share a state
// directory.
std::string RunFilesPath(const SettingsFile& file) {
    return StateDirectory(file) + "/" + BaseName(file.path);
}

// The first check that fails gives the message. The owner is looked at before the right to write,
// so that a wrong user is told whom to run as rather than to move the directory.
SettingsFileProblem CheckStateDirectory(const SettingsFile& file) {
    const std::string dir = StateDirectory(file);
    const std::string shown = host::ShownPath(dir);
    const std::string fix = "set state-directory /var/lib/keelswap/" + BoardName(file.path) + " in " +
                            host::ShownPath(file.path) + ", a directory of the board's user";
    const host::DirectoryLook look = host::LookAtDirectory(dir);
    if (!look.isDirectory) {
        return Problem(ConfigErrorExitCode, "the state directory " + shown +
                                                ", where the runs keep their lock and generations, is not a "
                                                "directory there: make it, or " +
                                                fix);
    }
    // Root's directory that this user cannot write is a service's settings directory, which
    // the board's user needs a state directory beside.
    const bool ownersBoard = look.owner == host::RunUser();
    // Stops a user who does not own the directory, unless it is root's and cannot be written; that
    // case goes on to the last check, which suggests a state directory.
    if (!ownersBoard && !(look.owner == 0 && !look.writable)) {
        return {host::DosAccessDenied,
                {"the board of " + host::ShownPath(file.path) + " is run by " + host::UserWords(look.owner) +
                     ", who owns its state directory " + shown + "; run it as that user:",
                 "  runuser -u " + host::UserName(look.owner) + " -- keelswap --settings " +
                     host::ShownPath(file.path)}};
    }
    if (base::DosResult trusted = host::CheckTrustedDirectory(dir); trusted.Failed())
        return Problem(trusted.code, "the state directory is not to be trusted: " + trusted.note);
    // A directory of another owner gets this far only when it is root's and not writable, so both
    // halves mean that this user cannot write there.
    if (!ownersBoard || !look.writable) {
        return Problem(ConfigErrorExitCode, "the state directory " + shown +
                                                ", where the runs keep their lock and generations, cannot be "
                                                "written by this user: " +
                                                fix);
    }
    return {};
}

// The record keeps its old bytes after a save, so a second save of further changes needs a fresh
// ReadSettingsFile first.
SettingsFileProblem SaveSettingsFile(const SettingsFile& file, const Settings& changed) {
    std::string now, directory;
    // A file that can no longer be read is treated as changed.
    if (host::ReadWholeFile(file.path, now, directory).Failed() || now != file.bytes) {
        return Problem(base::ExitTryAgain, host::ShownPath(file.path) +
                                               " was changed by another program while the setup ran; nothing "
                                               "was written; run the setup again");
    }
    SettingsText text = file.text;
    std::vector<std::string> unwritable;
    UpdateSettingsText(text, file.settings, changed, unwritable);
    // Tested before the file is replaced, so a value that cannot be written leaves it as it was.
    // Only the first such value is named.
    if (!unwritable.empty())
        return Problem(ConfigErrorExitCode,
                       "a line end cannot stand in a settings file: " + unwritable.front());
    const std::string bytes = JoinSettingsText(text);
    if (base::DosResult r = host::ReplaceWholeHostFile(file.path, bytes.data(), bytes.size()); r.Failed())
        return Problem(r.code, r.note);
    return {};
}

}  // namespace convert
