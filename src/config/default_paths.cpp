#include "config/default_paths.h"

#include "host/program_env.h"
#include "ui/strings.h"

namespace config {
namespace {

std::string Dir(const char* variable) {
    return ui::AddBackslash(host::EnvironmentValue(variable));
}

}  // namespace

void FillDefaultPaths(ConfigBlock& block) {
    block.ImailArPath.Set(Dir("IMAIL") + "IMAIL.AR");
    block.ConfigBbsPath.Set(Dir("QUICKBBS") + "CONFIG.BBS");
    block.MessagesRaPath.Set(Dir("RA") + "MESSAGES.RA");
    block.AreasBbsPath.Set("AREAS.BBS");
    block.FolderSysPath.Set(Dir("FD") + "FOLDER.SYS");
}

}  // namespace config
