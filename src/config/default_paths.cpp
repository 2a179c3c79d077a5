// SPDX-License-Identifier: MIT
#include "config/default_paths.h"

#include <string>

#include "host/system/program_env.h"

namespace config {

// The file's path in the directory that variable names (none: the current directory). An
// unset or empty variable means the current directory, as an absolute path, so that a later
// run from elsewhere (cron) finds the same file. The name is joined with "/", or with "\"
// when the value uses only that separator; a value that ends in either gets none added.
std::string InDirectoryOf(const char* variable, const char* name) {
    std::string dir = variable != nullptr ? host::EnvironmentValue(variable) : std::string();
    if (dir.empty()) dir = host::CurrentDirectory();
    if (dir.empty()) return name;
    const char last = dir.back();
    if (last != '/' && last != '\\') {
        const bool onlyBackslashes =
            dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
        dir += onlyBackslashes ? '\\' : '/';
    }
    return dir + name;
}

}  // namespace config
