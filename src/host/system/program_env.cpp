// SPDX-License-Identifier: MIT
#include "host/system/program_env.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "host/system/process_attributes.h"
#include "host/system/system_calls.h"

namespace host {

std::string ProgramPath() {
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so the text's length comes from n alone.
    const ssize_t n = System().Readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

int ProcessId() {
    return static_cast<int>(::getpid());
}

bool RunsAsRoot() {
    // This rests on the user id kept at its first use, so a later change within the same process
    // is not seen here.
    return EffectiveUser() == 0;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    // A path that does not fit the buffer with its terminator fails here and reads as empty.
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    return buffer.data();
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace host
