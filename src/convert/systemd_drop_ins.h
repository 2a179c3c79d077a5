#pragma once
// SPDX-License-Identifier: MIT
// The drop-ins that put one board under the package's units (keelswap-config FILE --systemd):
// keelswap@NAME.service.d/keelswap.conf gives the user and group to run as and the
// directories the run may write (ReadWritePaths=: every switched-on output's directory and the
// state directory), keelswap@NAME.path.d/keelswap.conf the IMAIL.AR to watch (PathChanged=).
// Everything comes from the board's settings and the table of outputs.
//
// A drop-in is a file that systemd reads as root, so no path may add or change a line of it:
// every path is taken as the run reaches it (host/files/trusted_walk.h: DOS-style, links
// followed under their rule) and refused when it holds a byte outside letters, digits and
// "/._+-". systemd neither unquotes PathChanged= nor leaves '%' or '\' alone, and a blank
// separates ReadWritePaths=; no quoting could be checked without a running systemd. Refused as
// well: output directories of more than one owner; a directory of root's, unless the service's
// user is named (user); a directory that others may write, or that the service's user cannot;
// a state directory other than /var/lib/keelswap/NAME (which systemd makes for the user) that
// is not there or not the user's; a path holding a control character (said so on a line of
// its own). Each cause is one line, its paths as they are: the caller shows them as host text
// is shown (base/visible_text.h).

#include <string>
#include <vector>

#include "config/config_block.h"
#include "convert/outputs.h"

namespace convert {

// Exit code of a board that cannot be put under the units (EX_DATAERR).
constexpr int DropInsRefusedExitCode = 65;

struct ServiceBoard {
    std::string name;            // the instance: NAME of /etc/keelswap/NAME.conf
    BoardSettings block;         // the board's settings, relative paths already found
    std::string stateDirectory;  // a host path
    std::string user;            // the service's user as named (--user); empty: the owner's
};

struct DropIn {
    std::string path;  // where it goes: /etc/systemd/system/keelswap@NAME.UNIT.d/keelswap.conf
    std::string text;
};

struct DropIns {
    std::vector<DropIn> files;         // the service's, then the path unit's
    std::vector<std::string> refused;  // empty when they can be had: one line per cause
};

DropIns MakeDropIns(const ServiceBoard& board);

// Both drop-ins as keelswap-config prints them: each after a comment line with its path.
std::string PrintedDropIns(const DropIns& dropIns);

}  // namespace convert
