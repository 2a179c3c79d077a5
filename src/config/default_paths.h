#pragma once
// SPDX-License-Identifier: MIT

#include <string>

namespace config {

// The default path of a run that was never set up: the file called name in the directory
// that the environment variable names (IMAIL for IMAIL.AR; each output's in its entry of the
// table of outputs), an unset or empty one, or none, meaning the current directory as an
// absolute path.
std::string InDirectoryOf(const char* variable, const char* name);

}  // namespace config
