#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The peak resident memory (GNU time's %M, in KiB) of a configured run with all four outputs,
# from the old board: the largest of three runs at each size.
#   bench/memory.sh [AREAS...]   (1,000, 1,000,000 and 2,000,000 areas when none is given;
#                                 above 1,000,000 in 674-byte records only)
source "$(dirname "$0")/lib.sh"
need_bench_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf "%9s %9s\n" areas peak_KiB
for n in "${@:-1000 1000000 2000000}"; do
  for areas in $n; do
    make_board "$areas" $(every_output on)
    peak=0
    for _ in 1 2 3; do
      kib=$(peak_kib ./keelswap)
      [ "$kib" -le "$peak" ] || peak=$kib
    done
    printf "%9d %9d\n" "$areas" "$peak"
  done
done
