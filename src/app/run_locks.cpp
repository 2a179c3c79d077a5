#include "app/run_locks.h"

#include <string>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "host/files/dos_path.h"
#include "host/files/program_env.h"

namespace app {

void LockBoard(host::BoardLocks& locks, bool dryRun, int waitSeconds) {
    const config::ConfigBlock& cfg = config::TheConfig;
    const bool exclusive = !dryRun;
    constexpr const char* Place = "LockBoard";
    base::CheckDos(locks.Add(host::ProgramLockPath(host::ProgramPath()), exclusive), Place);
    const struct {
        uint8_t on;
        std::string path;
    } outputs[] = {
        {cfg.MakeMessagesRa, cfg.MessagesRaPath.Get()},
        {cfg.MakeConfigBbs, cfg.ConfigBbsPath.Get()},
        {cfg.MakeFolderSys, cfg.FolderSysPath.Get()},
        {cfg.MakeAreasBbs, cfg.AreasBbsPath.Get()},
    };
    for (const auto& output : outputs) {
        if (output.on == 0 || output.path.empty()) continue;
        const std::string directory = host::DirectoryOf(host::ResolveDosPath(output.path));
        base::CheckDos(locks.Add(host::DirectoryLockPath(directory), exclusive), Place);
    }
    const std::string held = locks.Take(waitSeconds);
    if (!held.empty())
        throw base::RunStop{base::ExitTryAgain, "", "the board is in use: " + held + "; nothing touched"};
}

}  // namespace app
