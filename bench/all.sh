#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every figure of bench/README.md in one go, each by the command that the README's table of
# scripts gives for it, after a header with the commit, the date, the machine and its load.
# Every script takes ROUNDS timed rounds, 21 here unless ROUNDS says otherwise, and WARMUPS
# (2) untimed ones; the whole takes a few minutes on an idle machine of 15 cores.
#   bench/all.sh
source "$(dirname "$0")/lib.sh"
need_bench_build
need_strace
here=$(dirname "$0")
export ROUNDS=${ROUNDS:-21}

commit=$(git -C "$bench_root" rev-parse --short HEAD)
[ -z "$(git -C "$bench_root" status --porcelain --untracked-files=no)" ] || commit+=" (with uncommitted changes)"
echo "commit:  $commit"
echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores, $(uname -sr)"
echo "load:    $(cut -d ' ' -f 1-3 /proc/loadavg) (1, 5 and 15 minutes) at the start"
echo "rounds:  $ROUNDS timed after ${WARMUPS:-2} untimed, in every script"
started=$SECONDS

section() { printf "\n## %s\n\$ %s\n" "$1" "$2"; }

section "run/floor, dry/run (outputs.sh)" "bench/outputs.sh 1000 10000 100000 1000000"
"$here/outputs.sh" 1000 10000 100000 1000000
section "run/floor on IMAIL 1.70's records" "IMAIL_FORMAT=1.70 bench/outputs.sh 1000 10000"
IMAIL_FORMAT=1.70 "$here/outputs.sh" 1000 10000
section "terminal/plain (terminal.sh)" "bench/terminal.sh 10000 100000"
"$here/terminal.sh" 10000 100000
section "the log only (plain_run.sh)" "bench/plain_run.sh 1000 100000"
"$here/plain_run.sh" 1000 100000
section "a duplicate tag (duplicate_tag.sh)" "bench/duplicate_tag.sh 1000000"
"$here/duplicate_tag.sh" 1000000
section "5,000 other files in the board directory (big_directory.sh)" "bench/big_directory.sh"
"$here/big_directory.sh"
section "system calls of a 1-area run by depth (depth_calls.sh)" "bench/depth_calls.sh"
"$here/depth_calls.sh"
section "system calls of the run and of the floor (calls.sh)" "bench/calls.sh 1000"
"$here/calls.sh" 1000
section "peak memory (memory.sh)" "bench/memory.sh"
"$here/memory.sh"
printf "\nload:    %s at the end; %d s in all\n" "$(cut -d ' ' -f 1-3 /proc/loadavg)" $((SECONDS - started))
