#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The system calls of a configured run with all four outputs and of its floor
# (bench/floor.cpp) over the same board, each counted by strace -f -c from the old board, side
# by side: a row per call that either makes, and the total. The floor opens each directory
# once by its path, so its rows lack the walk's per-component calls (bench/README.md counts
# them); the last lines count the directories that the run's walks open on the way.
#   bench/calls.sh [AREAS]   (1,000 areas when none is given)
source "$(dirname "$0")/lib.sh"
need_bench_build
need_strace
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

areas=${1:-1000}
make_board "$areas" $(every_output on)
floor_steps
call_counts run.calls ./keelswap
call_counts floor.calls "$bin/keelswap-floor" "${floor[@]}"
total() { awk '$1 == "total" { print $2 }' "$1"; }
echo "system calls of one run of $areas areas, board at $work"
printf "%-18s %7s %7s %7s\n" call run floor run-floor
join -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(grep -v '^total ' run.calls | sort) <(grep -v '^total ' floor.calls | sort) |
  awk '{ printf "%-18s %7d %7d %+7d\n", $1, $2, $3, $2 - $3 }'
printf "%-18s %7d %7d %+7d\n" total "$(total run.calls)" "$(total floor.calls)" \
  $(($(total run.calls) - $(total floor.calls)))

# The walks: each begins at "/" (or ".") and opens every directory on the way on its own, with
# an fstatat before and a close after: three calls a directory, which the floor, opening each
# directory once by its path, does not make.
restore_board
strace -f -o run.trace ./keelswap >log.txt 2>warnings.txt
walks=$(grep -c 'openat(AT_FDCWD, "/",' run.trace || true)
steps=$(grep -cE 'openat\([0-9]+, "[^"]*", [A-Z_|]*O_PATH' run.trace || true)
depth=$(tr -cd / <<<"$work" | wc -c)
echo "the board lies $depth directories below /; the run walks from / $walks times"
echo "the walks' directories opened one by one: $steps, about $((3 * steps)) calls with their fstatat and close"
echo "the rest of run-floor, the run's calls beyond the floor's: $(($(total run.calls) - $(total floor.calls) - 3 * steps))"
