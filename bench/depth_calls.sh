#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The system calls of a configured 1-area run with all four outputs, its board (the program,
# IMAIL.AR and the outputs in one directory, every path a full one) 3, 4 and 5 directories
# below /, each counted by strace -f -c over the whole process, loader included, from the old
# board. A count, not a time: the same on every round.
#   bench/depth_calls.sh [DEPTH...]   (3 4 5 when none is given; the work directory lies
#                                      under TMPDIR, /tmp by default, two below /)
source "$(dirname "$0")/lib.sh"
need_bench_build
need_strace
work=$(mktemp -d "${TMPDIR:-/tmp}/keelswap-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
base=$(tr -cd / <<<"$work" | wc -c)

printf "%6s %7s %10s\n" depth calls more
previous=""
for depth in "${@:-3 4 5}"; do
  for d in $depth; do
    [ "$d" -gt "$base" ] || { echo "depth $d: the work directory $work is already $base below /" >&2; exit 1; }
    board=$work/$d
    for ((level = base + 2; level <= d; level++)); do board+=/d; done
    mkdir -p "$board"
    cd "$board"
    make_board 1 $(every_output on)
    call_counts run.calls ./keelswap
    calls=$(awk '$1 == "total" { print $2 }' run.calls)
    printf "%6d %7d %10s\n" "$d" "$calls" "${previous:+$((calls - previous))}"
    previous=$calls
  done
done
