#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/check-layers on small trees: each case adds one file to a tree that keeps the
# layering, and the check must pass it or name the file, the line and what is wrong.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/planted_lines.sh"

# FILE | its one line | "pass" or what the check must print. The cases of layer to layer hold
# the shape of tools/layers.txt: the settings (config) and the toolkit (ui) side by side over
# the host, the conversion on the settings alone, the setup screens on both and on the table
# of outputs, the main flow on everything.
cases=(
  'src/host/files/raw.cpp|#include <unistd.h>|pass'
  'src/host/terminal/tty.cpp|#include <sys/ioctl.h>|pass'
  'src/ui/keys.cpp|#include <termios.h>|src/ui/keys.cpp:1: <termios.h> is a system header'
  'src/app/program.cpp|#  include <sys/stat.h>|src/app/program.cpp:1: <sys/stat.h> is a system header'
  'src/convert/pass.cpp|#include <csignal>|src/convert/pass.cpp:1: <csignal> is a system header'
  'src/base/bytes.h|#include <fcntl.h>|src/base/bytes.h:1: <fcntl.h> is a system header'
  'tools/tool.cpp|#include <dirent.h>|tools/tool.cpp:1: <dirent.h> is a system header'
  'tools/tool.cpp|#include "app/main_flow.h"|pass'
  'src/ui/keys.cpp|#include <string>|pass'
  'src/app/flow.cpp|#include "convert/pass.h"|pass'
  'src/ui/keys.cpp|#include "ui/keys.h"|pass'
  'src/config/save.cpp|#include "base/strings.h"|pass'
  'src/config/save.cpp|#include "host/files/dos_file.h"|pass'
  'src/convert/pass.cpp|#include "config/config_block.h"|pass'
  'src/setup/dialog.cpp|#include "ui/field_editor.h"|pass'
  'src/setup/dialog.cpp|#include "config/save_config.h"|pass'
  'src/app/flow.cpp|#include "setup/setup_dialog.h"|pass'
  'src/app/flow.cpp|#include "ui/cursor.h"|pass'
  'src/ui/keys.cpp|#include "config/config_block.h"|src/ui/keys.cpp:1: "config/config_block.h" is not for ui, which uses only base and host'
  'src/config/save.cpp|#include "ui/keyboard.h"|src/config/save.cpp:1: "ui/keyboard.h" is not for config, which uses only base and host'
  'src/config/save.cpp|#include "setup/setup_dialog.h"|"setup/setup_dialog.h" is not for config'
  'src/convert/pass.cpp|#include "ui/screen_placement.h"|"ui/screen_placement.h" is not for convert, which uses only base, host and config'
  'src/convert/pass.cpp|#include "setup/setup_dialog.h"|"setup/setup_dialog.h" is not for convert'
  'src/setup/dialog.cpp|#include "convert/outputs.h"|pass'
  'src/setup/dialog.cpp|#include "app/run.h"|"app/run.h" is not for setup, which uses only base, host, ui, config and convert'
  'src/host/console/log.h|#include "ui/keyboard.h"|src/host/console/log.h:1: "ui/keyboard.h" is not for host, which uses only base'
  'src/base/strings.h|#include "host/files/file_failure.h"|"host/files/file_failure.h" is not for base, which uses no other layer'
  'src/base/run_stop.h|#include <unistd.h>|src/base/run_stop.h:1: <unistd.h> is a system header'
  'src/convert/pass.cpp|#include "app/run_end.h"|"app/run_end.h" is not for convert'
  'src/ui/keys.cpp|#include "keys.h"|src/ui/keys.cpp:1: "keys.h" names no layer'
  'src/ui/keys.cpp|#include "tests/support/x.h"|"tests/support/x.h" names no layer'
  'src/misc/extra.cpp|#include <string>|src/misc/extra.cpp: lies in no layer: src/ holds only base, host, ui, config, convert, setup and app'
  'src/loose.cpp|#include <string>|src/loose.cpp: lies in no layer'
  'src/host/terminal/tty.cpp|#include "host/console/backend.h"|pass'
  'src/host/console/cells.cpp|#include "host/terminal/key_decoder.h"|pass'
  'src/host/files/raw.cpp|#include "host/system/io_loops.h"|pass'
  'src/host/files/raw.cpp|#include "host/console/backend.h"|src/host/files/raw.cpp:1: "host/console/backend.h" is not for host/files, which uses only host/system'
  'src/host/system/calls.cpp|#include "host/files/dos_error.h"|"host/files/dos_error.h" is not for host/system, which uses no other layer'
  'src/host/console/cells.cpp|#include "host/files/dos_file.h"|"host/files/dos_file.h" is not for host/console, which uses only host/system and host/terminal'
  'src/host/terminal/tty.cpp|#include "host/files/replacing_file.h"|"host/files/replacing_file.h" is not for host/terminal, which uses only host/system and host/console'
  'src/setup/dialog.cpp|#include "setup/group_editor.h"|pass'
  'src/host/loose.cpp|#include <string>|src/host/loose.cpp: lies in no part of the host'
  'src/host/files/raw.cpp|#include "host/dos_file.h"|"host/dos_file.h" names no part of the host'
)

# A tree that keeps the layering, before a case's line.
make_tree() {
  mkdir -p "$1/src/base" "$1/src/ui" "$1/tools"
  printf '#pragma once\n#include <cstdint>\n' >"$1/src/base/little_endian.h"
  printf '#include "ui/cursor.h"\n#include "host/console/text_console.h"\n' >"$1/src/ui/cursor.cpp"
}
run_planted_cases make_tree
echo "check-layers: ${#cases[@]} cases, $failed failed"
[ $failed -eq 0 ]
