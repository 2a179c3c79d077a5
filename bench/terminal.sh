#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A configured run with all four outputs over IMAIL.AR files of 10,000 and 100,000 areas,
# once with standard output not a terminal (plain log) and once inside a detached 80x25 tmux
# pane (the terminal backend drawing the frame and the scrolling log). Target: the terminal
# run within 1.2x of the plain run at 100,000 areas.
source "$(dirname "$0")/lib.sh"
need_release_build
command -v tmux >/dev/null || { echo "tmux is needed"; exit 1; }
work=$(mktemp -d)
sock="keelswap-bench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
cp "$bin/keelswap" keelswap
"$bin/keelswap-config" keelswap --configured 1 --imail-ar IMAIL.AR \
  --messages-ra on --messages-ra-path MESSAGES.RA --config-bbs on --config-bbs-path CONFIG.BBS \
  --folder-sys on --folder-sys-path FOLDER.SYS --areas-bbs on --areas-bbs-path AREAS.BBS
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work" env PS1='$ ' sh +m

# Wall time in milliseconds of one run inside the pane, measured by the pane's shell.
pane_ms() {
  rm -f done.txt
  tmux -L "$sock" send-keys -l 't0=$(date +%s%N); ./keelswap; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )) > done.tmp; mv done.tmp done.txt'
  tmux -L "$sock" send-keys Enter
  while [ ! -f done.txt ]; do sleep 0.05; done
  cat done.txt
}
best_pane_ms() {
  local best=""
  for _ in $(seq "$1"); do
    local ms; ms=$(pane_ms)
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

printf "%8s %10s %12s %7s\n" areas plain_ms terminal_ms ratio
for n in 10000 100000; do
  "$bin/make-sample-areas" IMAIL.AR "$n"
  plain=$(best_ms 5 sh -c './keelswap > log.txt')
  term=$(best_pane_ms 5)
  printf "%8d %10d %12d %7s\n" "$n" "$plain" "$term" "$(ratio "$term" "$plain")"
done
