#pragma once
// SPDX-License-Identifier: MIT
// The program's own file and its environment.

#include <string>

namespace host {

// The host path of the running executable (what DOS gave as parameter 0).
std::string ProgramPath();
// The process's id, as the log file's lines show it.
int ProcessId();
// Whether the process runs with root's effective user id.
bool RunsAsRoot();
// The value of an environment variable; the empty text when it is not set.
std::string EnvironmentValue(const char* name);
// The absolute path of the current directory; the empty text when it cannot be had.
std::string CurrentDirectory();

}  // namespace host
