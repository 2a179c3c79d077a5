#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured plain-mode run with every output off (the log only) against its floor, which
# reads IMAIL.AR and writes the log's bytes (bench/floor.cpp), interleaved (bench/README.md);
# and the run's peak memory, which must not grow with the number of areas.
#   bench/plain_run.sh [AREAS...]   (1,000 to 1,000,000 areas when none is given)
source "$(dirname "$0")/lib.sh"
need_bench_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"


printf "%9s %9s %9s %-18s %9s\n" areas run_ms floor_ms run/floor peak_KiB
for n in "${@:-1000 10000 100000 1000000}"; do
  for areas in $n; do
    make_board "$areas" $(every_output off)
    floor_steps
    interleave real_run floor_run
    printf "%9d %9s %9s %-18s %9s\n" "$areas" "$(median_ms real_run)" "$(median_ms floor_run)" \
      "$(ratio_of real_run floor_run)" "$(peak_kib ./keelswap)"
  done
done
