#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured run with all four outputs over an IMAIL.AR whose last area has the first
# area's tag, byte for byte, against the same run over the IMAIL.AR as generated (every tag
# once), interleaved (bench/README.md), each from its old board; and the read calls of one run
# of each, counted by strace -f -c (an IMAIL.AR read twice shows here).
#   bench/duplicate_tag.sh [AREAS...]   (1,000,000 areas when none is given; 674-byte records)
source "$(dirname "$0")/lib.sh"
need_bench_build
need_strace
[ -z "${IMAIL_FORMAT:-}" ] || { echo "duplicate_tag.sh takes the 674-byte records only" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
record=674 tag=21

# Both boards are put back before each run; a run goes back to the work directory, where the
# times are kept.
restore_board() { restore_boards "$work/once" "$work/twice"; }
once_run() { cd "$work/once" && ./keelswap >log.txt 2>warnings.txt; cd "$work"; }
twice_run() { cd "$work/twice" && ./keelswap >log.txt 2>warnings.txt; cd "$work"; }
reads() { awk '$1 == "read" { print $2 }' "$1"; }

printf "%9s %9s %9s %-18s %10s %10s\n" areas once_ms twice_ms twice/once once_reads twice_reads
for n in "${@:-1000000}"; do
  for areas in $n; do
    rm -rf "$work/once" "$work/twice"
    mkdir "$work/once" "$work/twice"
    for board in once twice; do
      cd "$work/$board"
      make_board "$areas" $(every_output on)
    done
    # The first area's tag over the last one's.
    cd "$work/twice"
    dd if=IMAIL.AR of=IMAIL.AR bs=1 count=$tag seek=$(((areas - 1) * record)) conv=notrunc status=none
    cd "$work/once" && call_counts run.calls ./keelswap
    cd "$work/twice" && call_counts run.calls ./keelswap
    cd "$work"
    interleave once_run twice_run
    printf "%9d %9s %9s %-18s %10s %10s\n" "$areas" "$(median_ms once_run)" "$(median_ms twice_run)" \
      "$(ratio_of twice_run once_run)" "$(reads "$work/once/run.calls")" "$(reads "$work/twice/run.calls")"
  done
done
