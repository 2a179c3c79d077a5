// SPDX-License-Identifier: MIT
#include "app/main_flow.h"

// ProgramMain's result becomes the exit code; nothing is caught here.
int main(int argc, char** argv) {
    return app::ProgramMain(argc, argv);
}
