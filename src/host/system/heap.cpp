// SPDX-License-Identifier: MIT
#include "host/system/heap.h"

#include <malloc.h>

namespace host {

void TrimHeapOnlyInLargeSteps() {
    ::mallopt(M_TRIM_THRESHOLD, 640 << 10);
}

}  // namespace host
