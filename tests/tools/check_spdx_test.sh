#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/check-spdx on small trees: each case writes one file beside a tree whose files carry
# the licence line, and the check must pass it or name it.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-spdx"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FILE | its text (\n for line ends) | "pass" or "fail"
cases=(
  'src/base/a.cpp|// SPDX-License-Identifier: MIT\n// What it is.\nint a;|pass'
  'src/base/a.h|#pragma once\n// SPDX-License-Identifier: MIT\nint a;|pass'
  'src/base/a.cpp|// What it is.\nint a;|fail'
  'src/base/a.cpp|int a;  // SPDX-License-Identifier: MIT|fail'
  'src/base/a.cpp|// SPDX-License-Identifier: GPL-2.0\nint a;|fail'
  'src/base/a.cpp|\n\n\n// SPDX-License-Identifier: MIT|fail'
  'tools/run|#!/bin/sh\n# SPDX-License-Identifier: MIT\necho|pass'
  'tools/run|#!/bin/sh\necho|fail'
  'CMakeLists.txt|# SPDX-License-Identifier: MIT\nproject(x)|pass'
  'tests/CMakeLists.txt|project(x)|fail'
  'docs/notes.md|no licence line needed|pass'
  'fuzz/crashes/t/crash-1|#!binary input|pass'
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r file text want <<<"$c"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/src/base" "$(dirname "$tree/$file")"
  printf '// SPDX-License-Identifier: MIT\nint kept;\n' >"$tree/src/base/kept.cpp"
  printf '%b\n' "$text" >"$tree/$file"
  out=$(bash "$script" "$tree" 2>&1)
  status=$?
  if [ "$want" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $file should pass: $out"
    failed=1
  elif [ "$want" = fail ] && { [ $status -eq 0 ] || ! grep -q "^$file: " <<<"$out"; }; then
    echo "FAIL: $file should be named: $out"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "check-spdx: all ${#cases[@]} cases as expected"
exit $failed
