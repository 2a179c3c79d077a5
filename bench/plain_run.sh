#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured plain-mode run (log only, every output off) over IMAIL.AR files of 1,000,
# 10,000 and 100,000 areas, against copying the same file with cp; and the run's peak memory,
# which must not grow with the number of areas; and against the floor, which only reads the
# input and writes the log once (bench/lib.sh). Target: within 1.5x of the copy at 100,000.
source "$(dirname "$0")/lib.sh"
need_release_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$bin/keelswap" keelswap
"$bin/keelswap-config" keelswap --configured 1 --messages-ra off --config-bbs off --areas-bbs off --folder-sys off
printf "%8s %10s %10s %7s %10s %7s %10s\n" areas run_ms cp_ms ratio floor_ms ratio peak_KiB
for n in 1000 10000 100000; do
  "$bin/make-sample-areas" IMAIL.AR "$n"
  run=$(best_ms 5 sh -c './keelswap > log.txt')
  copy=$(best_ms 5 cp IMAIL.AR copy.ar)
  floor=$(best_ms 5 floor_move IMAIL.AR log.txt)
  peak=$(peak_kib ./keelswap)
  printf "%8d %10d %10d %7s %10d %7s %10s\n" "$n" "$run" "$copy" "$(ratio "$run" "$copy")" \
    "$floor" "$(ratio "$run" "$floor")" "$peak"
done
