#include "app/run_locks.h"

#include <string>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "host/files/program_env.h"
#include "host/files/replacement_set.h"
#include "host/files/trusted_walk.h"

namespace app {

std::vector<std::string> OutputTargets() {
    const config::ConfigBlock& cfg = config::TheConfig;
    const struct {
        uint8_t on;
        std::string path;
    } outputs[] = {
        {cfg.MakeAreasBbs, cfg.AreasBbsPath.Get()},
        {cfg.MakeMessagesRa, cfg.MessagesRaPath.Get()},
        {cfg.MakeConfigBbs, cfg.ConfigBbsPath.Get()},
        {cfg.MakeFolderSys, cfg.FolderSysPath.Get()},
    };
    std::vector<std::string> targets;
    for (const auto& output : outputs) {
        if (output.on != 0 && !output.path.empty()) targets.push_back(output.path);
    }
    return targets;
}

void LockBoard(host::BoardLocks& locks, bool dryRun, int waitSeconds,
               const std::vector<std::string>& moreDirectories) {
    const bool exclusive = !dryRun;
    constexpr const char* Place = "LockBoard";
    base::CheckDos(locks.Add(host::ProgramLockPath(host::ProgramPath()), exclusive), Place);
    for (const std::string& target : OutputTargets()) {
        // The directory the output is really replaced in, its links followed; a path that
        // cannot be walked fails where the save would, at the save.
        host::FilePlace place;
        if (host::WalkToPlace(target, host::PathStyle::Dos, "lock", place).Failed()) continue;
        const std::string directory = place.dirPath.empty() ? "." : place.dirPath;
        base::CheckDos(locks.Add(host::DirectoryLockPath(directory), exclusive), Place);
    }
    for (const std::string& directory : moreDirectories)
        base::CheckDos(locks.Add(host::DirectoryLockPath(directory), exclusive), Place);
    const std::string held = locks.Take(waitSeconds);
    if (!held.empty())
        throw base::RunStop{base::ExitTryAgain, "", "the board is in use: " + held + "; nothing touched"};
}

std::vector<std::string> RecoverInterruptedRun() {
    std::vector<std::string> notes;
    for (const std::string& target : OutputTargets()) {
        if (host::RecoverInterruptedSet(target))
            notes.push_back("an earlier run was interrupted between its renames; " + target +
                            " is put back as it was before that run");
    }
    return notes;
}

}  // namespace app
