#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured run with all four outputs, from the old board each time, inside a detached
# 80x25 tmux pane: once with standard output sent to a file (the plain log) and once on the
# pane (the terminal backend drawing the frame and the scrolling log), interleaved, the
# warnings sent to a file by both; both timed by the pane's own shell (bench/README.md).
#   bench/terminal.sh [AREAS...]   (10,000 and 100,000 areas when none is given)
source "$(dirname "$0")/lib.sh"
need_bench_build
command -v tmux >/dev/null || { echo "tmux is needed: tools/install-deps" >&2; exit 1; }
work=$(mktemp -d)
sock="keelswap-bench-$$"
sockpath=""
# A killed server leaves its socket file behind; it goes with the pane.
trap 'tmux -L "$sock" kill-server 2>/dev/null; [ -n "$sockpath" ] && rm -f "$sockpath"; rm -rf "$work"' EXIT
cd "$work"
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work" env PS1='$ ' LC_ALL=C bash --norc --noprofile
sockpath=$(tmux -L "$sock" display-message -p '#{socket_path}')

# Runs a command line in the pane and waits for it; its wall time, measured by the pane's
# shell, goes into last_us.
in_pane() {
  rm -f done.txt
  tmux -L "$sock" send-keys -l "t0=\$EPOCHREALTIME; $1; t1=\$EPOCHREALTIME; echo \$((\${t1/./} - \${t0/./})) >done.tmp; mv done.tmp done.txt"
  tmux -L "$sock" send-keys Enter
  while [ ! -f done.txt ]; do sleep 0.01; done
  last_us=$(cat done.txt)
}
# interleave (bench/lib.sh) times these calls; the time that counts is the pane's.
plain_run() { in_pane './keelswap >log.txt 2>warnings.txt'; }
terminal_run() { in_pane './keelswap 2>warnings.txt'; }
time_us() {
  "$@"
}

printf "%9s %9s %11s %-18s\n" areas plain_ms terminal_ms terminal/plain
for n in "${@:-10000 100000}"; do
  for areas in $n; do
    make_board "$areas" $(every_output on)
    interleave plain_run terminal_run
    printf "%9d %9s %11s %-18s\n" "$areas" "$(median_ms plain_run)" "$(median_ms terminal_run)" \
      "$(ratio_of terminal_run plain_run)"
  done
done
