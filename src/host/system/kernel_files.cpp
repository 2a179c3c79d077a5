// SPDX-License-Identifier: MIT
#include "host/system/kernel_files.h"

#include <fcntl.h>

#include <algorithm>

#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// The file at path whole, read until its end: the kernel's files tell no size.
std::string ReadToTheEnd(const std::string& path) {
    const int fd = System().Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string text;
    for (;;) {
        constexpr size_t Block = 4096;
        const size_t had = text.size();
        // The text grows by a whole block for the read and is then cut to what arrived. A file of
        // 5000 bytes takes two rounds, 4096 and then 904, and the short second one ends the loop.
        text.resize(had + Block);
        const IoCount got = ReadAtLeast(fd, text.data() + had, Block, Block);
        text.resize(had + got.bytes);
        if (got.bytes < Block) {
            // After a failed read the part already read is dropped, so a caller gets the whole
            // file or nothing.
            if (got.err != 0) text.clear();
            break;
        }
    }
    System().Close(fd);
    return text;
}

}  // namespace

std::string FileLocksTable() {
    return ReadToTheEnd("/proc/locks");
}

std::string ReadProcessFile(std::string_view pid, ProcessFile file) {
    // Digits alone keep the path inside one process's directory: a slash, a dot or a name such as
    // "self" is turned away before any path is built.
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return ReadToTheEnd("/proc/" + std::string(pid) + (file == ProcessFile::Name ? "/comm" : "/status"));
}

}  // namespace host
