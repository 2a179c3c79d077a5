#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured 1-area run with all four outputs in a board directory that holds 5,000 other
# files, against the same run in a directory of its own, interleaved (bench/README.md), each
# from its old board.
#   bench/big_directory.sh [FILES]   (5,000 other files when none is given)
source "$(dirname "$0")/lib.sh"
need_bench_build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=${1:-5000}

mkdir "$work/alone" "$work/crowded"
for board in alone crowded; do
  cd "$work/$board"
  make_board 1 $(every_output on)
done
cd "$work/crowded"
for ((i = 0; i < files; i++)); do echo "$i" >"OTHER$i.TXT"; done

# Both boards are put back before each run; a run goes back to the work directory, where the
# times are kept.
restore_board() { restore_boards "$work/alone" "$work/crowded"; }
alone_run() { cd "$work/alone" && ./keelswap >log.txt 2>warnings.txt; cd "$work"; }
crowded_run() { cd "$work/crowded" && ./keelswap >log.txt 2>warnings.txt; cd "$work"; }

# What listing the crowded directory costs by itself: the fair floor (bench/floor.cpp, which
# lists each directory once) of each board, interleaved with the runs. listing_floor is, round
# by round, (alone + crowded floor - alone floor) / alone: the least crowded/alone can be
# while a run lists its board directory once, as it must to match names regardless of case
# and refuse twins.
cd "$work/alone" && floor_steps && alone_steps=("${floor[@]}")
cd "$work/crowded" && floor_steps && crowded_steps=("${floor[@]}")
alone_floor() { cd "$work/alone" && "$bin/keelswap-floor" "${alone_steps[@]}" >log.txt 2>warnings.txt; cd "$work"; }
crowded_floor() { cd "$work/crowded" && "$bin/keelswap-floor" "${crowded_steps[@]}" >log.txt 2>warnings.txt; cd "$work"; }

cd "$work"
interleave alone_run crowded_run alone_floor crowded_floor
printf "%9s %9s %10s %-18s %-18s\n" files alone_ms crowded_ms crowded/alone listing_floor
printf "%9d %9s %10s %-18s %-18s\n" "$files" "$(median_ms alone_run)" "$(median_ms crowded_run)" \
  "$(ratio_of crowded_run alone_run)" \
  "$(paste times.alone_run times.alone_floor times.crowded_floor | awk '{ print ($1 + $3 - $2) / $1 }' |
    median_and_quartiles)"
