// SPDX-License-Identifier: MIT
#include "host/system/process_attributes.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace host {
namespace {

// Each value as asked, or Unknown before its first use in this process.
constexpr int64_t Unknown = -1;
std::atomic<int64_t> user{Unknown}, group{Unknown}, mask{Unknown};

void ForgetInChild() {
    user = group = mask = Unknown;
}

// The value kept in held, asked of the system (ask) when there is none yet.
template <typename Ask>
int64_t Kept(std::atomic<int64_t>& held, Ask ask) {
    // Nothing is kept where a child could not be made to forget it.
    static const bool keeps = ::pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
    int64_t value = held.load(std::memory_order_relaxed);
    if (value == Unknown) {
        value = ask();
        if (keeps) held.store(value, std::memory_order_relaxed);
    }
    return value;
}

}  // namespace

uid_t EffectiveUser() {
    return static_cast<uid_t>(Kept(user, [] { return static_cast<int64_t>(::geteuid()); }));
}

gid_t EffectiveGroup() {
    return static_cast<gid_t>(Kept(group, [] { return static_cast<int64_t>(::getegid()); }));
}

mode_t FileCreationMask() {
    return static_cast<mode_t>(Kept(mask, [] {
        const mode_t old = ::umask(0);
        ::umask(old);
        return static_cast<int64_t>(old);
    }));
}

}  // namespace host
