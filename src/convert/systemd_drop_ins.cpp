// SPDX-License-Identifier: MIT
#include "convert/systemd_drop_ins.h"

#include <algorithm>
#include <map>
#include <optional>

#include "convert/outputs.h"
#include "host/files/trusted_walk.h"
#include "host/system/users.h"

namespace convert {
namespace {

// Turns one board's settings into the text of two systemd drop-ins, or into a list of reasons why
// it cannot. MakeDropIns runs its checks in turn, and each adds to one shared refused list instead
// of stopping, so a single call can report several causes. The output directories are resolved
// first, because the choice of user and the write checks depend on their status. The texts are
// composed only while that list is empty, and are returned, not written to disk.
constexpr const char* UnitDirectory = "/etc/systemd/system/";

// The bytes a path in a drop-in may hold.
bool Plain(unsigned char c) {
    // Ranges written out do not change with the locale as isalnum may, and bytes of 80h or above
    // fall outside them.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '+' || c == '-';
}

bool Control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The refusals of a path that would go into a drop-in: one line for control characters, one
// for any other byte outside the plain ones.
void CheckPlain(const std::string& what, const std::string& path, std::vector<std::string>& refused) {
    if (std::any_of(path.begin(), path.end(), [](unsigned char c) { return Control(c); }))
        refused.push_back(what + " " + path + " holds a control character");
    // Each distinct byte is named once: "/a b%c d" gives "a blank, '%'", the second blank being
    // found already. An empty path adds no refusal at all.
    std::string others;
    for (const unsigned char c : path) {
        if (Plain(c) || Control(c)) continue;
        const std::string byte =
            c == ' ' ? std::string("a blank") : "'" + std::string(1, static_cast<char>(c)) + "'";
        if (others.find(byte) == std::string::npos) others += (others.empty() ? "" : ", ") + byte;
    }
    if (!others.empty())
        refused.push_back(what + " " + path + " holds " + others +
                          "; a drop-in takes paths of letters, digits and /._+- only, which no "
                          "systemd setting reads otherwise");
}

struct Directory {
    std::string path;
    struct stat st {};
};

// The directory of an output as the run reaches it, with its status; nothing (and the
// refusal) where it cannot be had.
std::optional<Directory> OutputDirectory(const Output& output, const std::string& path,
                                         std::vector<std::string>& refused) {
    host::FilePlace place;
    if (path.empty()) {
        refused.push_back(std::string(output.name) + " is switched on but has no path");
        return std::nullopt;
    }
    // Whether the output itself exists is not asked: one not yet written still has a directory to
    // check.
    if (const base::DosResult walked = host::WalkToPlace(path, host::PathStyle::Dos, "find", place);
        walked.Failed()) {
        refused.push_back(walked.note);
        return std::nullopt;
    }
    Directory dir{place.dirPath.empty() ? "." : place.dirPath, {}};
    host::FilePlace itself;
    // The second walk is for the directory's own status; the first one's status belongs to the
    // output. Owner, mode, device and inode are all read from it later.
    if (const base::DosResult walked = host::WalkToPlace(dir.path, host::PathStyle::Host, "find", itself);
        walked.Failed() || !itself.exists) {
        refused.push_back(walked.Failed() ? walked.note : "cannot find the directory " + dir.path);
        return std::nullopt;
    }
    dir.st = itself.st;
    return dir;
}

// As in the kernel's check, the owner's bits alone decide for the owner: a user's own directory of
// mode 0570 is not writable to him, even through his group. The bit for others is left out because
// MakeDropIns refuses a directory that has it.
bool CanWrite(const host::UserEntry& user, const struct stat& st) {
    if (st.st_uid == user.uid) return (st.st_mode & S_IWUSR) != 0;
    return (st.st_mode & S_IWGRP) != 0 &&
           std::find(user.groups.begin(), user.groups.end(), st.st_gid) != user.groups.end();
}

// The name becomes part of a directory name under UnitDirectory, so a '/' would change where the
// drop-in goes. "main.2" passes; ".main", "a/b" and "a+b" do not.
bool GoodName(const std::string& name) {
    return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return Plain(c) && c != '/' && c != '+';
    });
}

}  // namespace

DropIns MakeDropIns(const ServiceBoard& board) {
    DropIns made;
    std::vector<std::string>& refused = made.refused;
    if (!GoodName(board.name))
        refused.push_back("the board's name '" + board.name +
                          "' (its settings file's name without .conf) is not a unit's instance name: "
                          "letters, digits and ._- only, not first a '.'");

    std::vector<Directory> dirs;
    for (const Output& output : Outputs()) {
        if (!output.On(board.block)) continue;
        if (auto dir = OutputDirectory(output, output.Path(board.block), refused)) {
            // Compared by device and inode, not by text, so two spellings of one directory, or a
            // link to it, give one entry: the path met first.
            const bool seen = std::any_of(dirs.begin(), dirs.end(), [&](const Directory& d) {
                return d.st.st_dev == dir->st.st_dev && d.st.st_ino == dir->st.st_ino;
            });
            if (!seen) dirs.push_back(*dir);
        }
    }
    // Keyed by uid: one entry means a single owner, whose uid can stand in for a user not named.
    std::map<uid_t, std::vector<std::string>> owners;
    for (const Directory& d : dirs) {
        CheckPlain("the directory", d.path, refused);
        owners[d.st.st_uid].push_back(d.path);
        if ((d.st.st_mode & S_IWOTH) != 0)
            refused.push_back("the directory " + d.path +
                              " is writable by others; a board's directories are its user's");
    }
    if (owners.size() > 1) {
        std::string list;
        for (const auto& [uid, paths] : owners) {
            for (const std::string& p : paths)
                list += (list.empty() ? "" : ", ") + p + " of " + host::UserWords(uid);
        }
        refused.push_back("the output directories belong to more than one user: " + list +
                          "; a board is run by one user");
    }

    // Each branch that leaves this empty has a refusal on the list, the case of several owners
    // from the check above. Past the return on refusals it therefore holds a value, and user->name
    // may be read.
    std::optional<host::UserEntry> user;
    if (!board.user.empty()) {
        user = host::UserByName(board.user);
        if (!user) refused.push_back("--user " + board.user + ": there is no such user");
    } else if (owners.size() == 1) {
        const auto& [uid, paths] = *owners.begin();
        if (uid == 0) {
            refused.push_back("the directory " + paths.front() +
                              " is root's; name the service's user with --user NAME (a board's run is "
                              "never root's)");
        } else {
            user = host::UserById(uid);
            if (!user)
                refused.push_back("the directory " + paths.front() + " belongs to uid " +
                                  std::to_string(uid) +
                                  ", which has no name; name the user with --user NAME");
        }
    } else if (owners.empty()) {
        refused.push_back("no output is switched on and no user is named (--user NAME)");
    }
    if (user) {
        // Judged by uid, so another account name with uid 0 is refused as well.
        if (user->uid == 0) refused.push_back("--user " + user->name + ": a board's run is never root's");
        CheckPlain("the user's name", user->name, refused);
        // An empty group name passes here; the service's drop-in then gives the gid as a number.
        CheckPlain("the user's group", user->groupName, refused);
        for (const Directory& d : dirs) {
            if (user->uid != 0 && !CanWrite(*user, d.st))
                refused.push_back("the service's user " + user->name + " cannot write the directory " +
                                  d.path);
        }
    }

    const std::string imail = board.block.ImailArPath.Get();
    // Stays empty when the path is refused, and that refusal keeps it from reaching PathChanged=.
    std::string watched;
    host::FilePlace place;
    if (imail.empty()) {
        refused.push_back("the path of IMAIL.AR is empty");
    } else if (const base::DosResult walked = host::WalkToPlace(imail, host::PathStyle::Dos, "find", place);
               walked.Failed()) {
        refused.push_back(walked.note);
    } else {
        watched = place.Path();
        CheckPlain("IMAIL.AR's path", watched, refused);
    }
    CheckPlain("the state directory", board.stateDirectory, refused);
    // systemd makes /var/lib/keelswap/NAME for the service's user (StateDirectory=); any other
    // state directory must be there, and the user's, or the run refuses it.
    if (board.stateDirectory != "/var/lib/keelswap/" + board.name) {
        // The default is recognised by its text: for board "main", "/var/lib/keelswap/main/" with
        // its last slash counts as another directory and must already exist.
        host::FilePlace state;
        const base::DosResult walked =
            host::WalkToPlace(board.stateDirectory, host::PathStyle::Host, "find", state);
        if (walked.Failed() || !state.exists || !S_ISDIR(state.st.st_mode)) {
            refused.push_back("the state directory " + board.stateDirectory +
                              " is not there; systemd makes /var/lib/keelswap/" + board.name +
                              " alone, the settings' state-directory for the service");
        } else if (user && state.st.st_uid != user->uid) {
            // Without a known user there is no owner to compare with, and the cause of that is
            // already listed.
            refused.push_back("the state directory " + board.stateDirectory + " belongs to " +
                              host::UserWords(state.st.st_uid) + ", not to the service's user " + user->name);
        }
    }
    // files is still empty here, so a caller gets either refusals or both drop-ins, not a part of
    // them.
    if (!refused.empty()) return made;

    std::string writable;
    // Blanks separate the entries, which works because CheckPlain refused any path holding one:
    // "/bbs /bbs/msgs /var/lib/keelswap/main".
    for (const Directory& d : dirs)
        writable += d.path + " ";
    writable += board.stateDirectory;
    const std::string madeBy = "# Made by keelswap-config --systemd from the settings of board " +
                               board.name + "; make it again after a change of them.\n";
    made.files.push_back({std::string(UnitDirectory) + "keelswap@" + board.name + ".service.d/keelswap.conf",
                          madeBy + "[Service]\nUser=" + user->name + "\nGroup=" +
                              (user->groupName.empty() ? std::to_string(user->gid) : user->groupName) +
                              "\nReadWritePaths=" + writable + "\n"});
    made.files.push_back({std::string(UnitDirectory) + "keelswap@" + board.name + ".path.d/keelswap.conf",
                          madeBy + "[Path]\nPathChanged=" + watched + "\n"});
    return made;
}

std::string PrintedDropIns(const DropIns& dropIns) {
    std::string text;
    // Each text ends with a line feed, so the one put before the second file leaves a blank line
    // between them.
    for (const DropIn& file : dropIns.files)
        text += (text.empty() ? "" : "\n") + std::string("# ") + file.path + "\n" + file.text;
    return text;
}

}  // namespace convert
