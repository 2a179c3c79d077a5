// SPDX-License-Identifier: MIT
#include "host/system/users.h"

#include <grp.h>
#include <pwd.h>

namespace host {
namespace {

// Completes a password entry with its groups. The strings found points to lie in the caller's
// buffer, which must still be alive here; the result holds copies of its own.
std::optional<UserEntry> Entry(const passwd* found) {
    // The lookups report an unknown user as success with a null entry, which ends up here.
    if (found == nullptr) return std::nullopt;
    UserEntry user{found->pw_name, found->pw_uid, found->pw_gid, {}, {}};
    group entry{};
    group* named = nullptr;
    std::vector<char> text(16384);
    // A failed or empty group lookup only leaves groupName empty; the user is still returned.
    if (::getgrgid_r(user.gid, &entry, text.data(), text.size(), &named) == 0 && named != nullptr)
        user.groupName = named->gr_name;
    // Goes in as the room and comes back as the number of groups. For a user in 70 groups the
    // first call fails and sets 70, and the second fills a list of that size.
    int count = 64;
    user.groups.resize(static_cast<size_t>(count));
    if (::getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count) < 0) {
        user.groups.resize(static_cast<size_t>(count));
        ::getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count);
    }
    // Cuts the unused room away: with 3 groups the list shrinks from 64 to 3.
    user.groups.resize(static_cast<size_t>(count));
    return user;
}

}  // namespace

std::optional<UserEntry> UserById(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> text(16384);
    // A lookup that fails, also because the entry does not fit in text, gives the same empty
    // result as an unknown uid.
    if (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) != 0) return std::nullopt;
    return Entry(found);
}

std::optional<std::string> NameOfUser(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> text(16384);
    // Stops at the name, sparing the group lookups that Entry makes.
    if (::getpwuid_r(uid, &entry, text.data(), text.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return std::string(found->pw_name);
}

std::optional<UserEntry> UserByName(const std::string& name) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> text(16384);
    if (::getpwnam_r(name.c_str(), &entry, text.data(), text.size(), &found) != 0) return std::nullopt;
    return Entry(found);
}

}  // namespace host
