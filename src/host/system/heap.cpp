// SPDX-License-Identifier: MIT
#include "host/system/heap.h"

#include <malloc.h>

namespace host {

void ConfigureHeap() {
    ::mallopt(M_TRIM_THRESHOLD, 640 << 10);
    ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace host
