#pragma once
// SPDX-License-Identifier: MIT
// Files that steer a run, trusted as sudo trusts its own: a settings file may tell a run where
// to write, so a run reads one only when nobody but root and the run's user could have put
// it there or changed it.
//
// The file is reached through the trusted walk (host/files/trusted_walk.h) and must be a
// regular file with one link, of the run's user or root, not writable by group or others.
// Every directory on its path, as given and as the links resolve it, must be writable by
// nobody but root and the run's user: of one of them and without the group's and others'
// write bits, or sticky (of one of them) with the next entry on the path one of theirs, as
// /tmp/mine/board.conf with /tmp/mine the run's user's (a sticky directory's owner may still
// rename what is in it, so it must be one of them too). A directory that steers a run (the
// state directory of a settings file) gets the same rules for the directories on its way, and
// is itself of one of them without the group's and others' write bits, sticky or not.
// Anything else is error 5 with a note that names what is wrong.

#include <sys/types.h>

#include <string>

#include "base/dos_result.h"

namespace host {

// Reads the file at hostPath under the rules above into bytes; directory gets the absolute
// directory it is in, links resolved.
base::DosResult ReadTrustedFile(const std::string& hostPath, std::string& bytes, std::string& directory);

// The same read without the rules of trust (keelswap-config reads what it is pointed at).
base::DosResult ReadWholeFile(const std::string& hostPath, std::string& bytes, std::string& directory);

// Checks the directory at hostPath (absolute) and those above it under the rules above.
base::DosResult CheckTrustedDirectory(const std::string& hostPath);

// A directory as the run's user finds it.
struct DirectoryLook {
    bool isDirectory = false;  // there, and a directory (its links followed)
    uid_t owner = 0;
    bool writable = false;  // the run's user may make and rename files in it
};
DirectoryLook LookAtDirectory(const std::string& hostPath);

// The run's user (the effective one).
uid_t RunUser();
// The user's name, or the number where the system has no name for it.
std::string UserName(uid_t uid);

}  // namespace host
