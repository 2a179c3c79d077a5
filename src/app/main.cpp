// SPDX-License-Identifier: MIT
#include "app/main_flow.h"
#include "host/system/heap.h"

// Configures the heap first, then returns ProgramMain's exit code.
int main(int argc, char** argv) {
    host::ConfigureHeap();
    return app::ProgramMain(argc, argv);
}
