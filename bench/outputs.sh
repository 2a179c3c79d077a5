#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured plain-mode run with all four outputs on and old files present, over IMAIL.AR
# files of 1,000, 10,000 and 100,000 areas, against copying the same input and output bytes
# with cp (IMAIL.AR and the four output files); and the run's peak memory, which must not grow
# with the number of areas; and against the floor, which moves only the bytes the run must
# move (bench/lib.sh). Targets at 100,000 areas: within 1.5x of the copy, 2x of the floor.
source "$(dirname "$0")/lib.sh"
need_release_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$bin/keelswap" keelswap
"$bin/keelswap-config" keelswap --configured 1 --messages-ra on --config-bbs on --areas-bbs on --folder-sys on \
  --imail-ar IMAIL.AR --messages-ra-path MESSAGES.RA --config-bbs-path CONFIG.BBS \
  --areas-bbs-path AREAS.BBS --folder-sys-path FOLDER.SYS
copy_all() {
  for f in IMAIL.AR MESSAGES.RA CONFIG.BBS FOLDER.SYS AREAS.BBS; do cp "$f" "copy-$f"; done
}
printf "%8s %10s %10s %7s %10s %7s %10s %12s\n" \
  areas run_ms cp_ms ratio floor_ms ratio peak_KiB areas_bbs_KiB
for n in 1000 10000 100000; do
  "$bin/make-sample-areas" IMAIL.AR "$n"
  ./keelswap > log.txt   # the first run leaves the old files that every timed run reads
  run=$(best_ms 5 sh -c './keelswap > log.txt')
  copy=$(best_ms 5 copy_all)
  floor=$(best_ms 5 floor_move IMAIL.AR log.txt MESSAGES.RA CONFIG.BBS FOLDER.SYS AREAS.BBS)
  peak=$(peak_kib ./keelswap)
  printf "%8d %10d %10d %7s %10d %7s %10s %12d\n" "$n" "$run" "$copy" "$(ratio "$run" "$copy")" \
    "$floor" "$(ratio "$run" "$floor")" "$peak" \
    "$(( $(stat -c %s AREAS.BBS) / 1024 ))"
done
