#pragma once
// SPDX-License-Identifier: MIT
// The users of the system, as the password and group databases name them.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

struct UserEntry {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;              // the primary group
    std::string groupName;      // its name; empty where the group database has none
    std::vector<gid_t> groups;  // every group of the user, the primary one among them
};

std::optional<UserEntry> UserById(uid_t uid);
// The user's name alone; none where the password database has no entry for the uid.
std::optional<std::string> NameOfUser(uid_t uid);
std::optional<UserEntry> UserByName(const std::string& name);

}  // namespace host
