#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured plain-mode run with all four outputs on, from the old board each time, against
# the floor of the same run (bench/floor.cpp), and the dry run against the real run; the
# figures are medians of interleaved rounds (bench/README.md). Also the real run's peak memory,
# which must not grow with the number of areas.
#   bench/outputs.sh [AREAS...]   (1,000 to 1,000,000 areas when none is given)
source "$(dirname "$0")/lib.sh"
need_bench_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

dry_run() { ./keelswap --dry-run >dry.txt 2>warnings.txt; }

printf "%9s %9s %9s %-18s %9s %-18s %9s\n" areas run_ms floor_ms run/floor dry_ms dry/run peak_KiB
for n in "${@:-1000 10000 100000 1000000}"; do
  for areas in $n; do
    make_board "$areas" $(every_output on)
    floor_steps
    interleave real_run floor_run dry_run
    printf "%9d %9s %9s %-18s %9s %-18s %9s\n" "$areas" "$(median_ms real_run)" "$(median_ms floor_run)" \
      "$(ratio_of real_run floor_run)" "$(median_ms dry_run)" "$(ratio_of dry_run real_run)" \
      "$(peak_kib ./keelswap)"
  done
done
