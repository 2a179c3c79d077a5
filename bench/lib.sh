# Shared helpers of the benchmark scripts (sourced). bench/README.md says what they measure
# and how to read the figures.
set -euo pipefail
export LC_ALL=C  # EPOCHREALTIME with a decimal point
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${KEELSWAP_BIN:-$bench_root/build/release}
rounds=${ROUNDS:-11}  # timed rounds: each gives one ratio per pair of commands
warmups=${WARMUPS:-2} # untimed rounds first
# The layout of the boards' IMAIL.AR: 674-byte records, or IMAIL 1.60's or 1.70's.
sample_format=()
[ -z "${IMAIL_FORMAT:-}" ] || sample_format=(--format "$IMAIL_FORMAT")

# Brings the release build of keelswap, keelswap-config, make-sample-areas and the floor up
# to date (unless KEELSWAP_BIN names another build), and checks for GNU time.
need_bench_build() {
  if [ -z "${KEELSWAP_BIN:-}" ]; then
    (cd "$bench_root" && cmake --preset release >/dev/null && cmake --build --preset release --target bench >/dev/null)
  fi
  [ -x /usr/bin/time ] || { echo "GNU time is needed for the peak memory: tools/install-deps" >&2; exit 1; }
}

# The outputs a run writes, one a line: NAME OPTION and what the run does with it (load,
# pass, save) and the shape of its file, as keelswap-config lists them (--outputs).
listed_outputs() {
  "$bin/keelswap-config" --outputs
}

# The names of the outputs that the list says a run does WORD with (load, pass, save, or
# records= for a file of records); every name with no WORD.
outputs_that() {
  local name option rest
  while read -r name option rest; do
    if [ -z "${1:-}" ] || [[ " $rest" == *" $1"* ]]; then echo "$name"; fi
  done < <(listed_outputs)
}

# The board of a benchmark in the current directory: a configured copy ./keelswap with the
# given keelswap-config options, IMAIL.AR and the old outputs.
#   make_board AREAS OPTION...
# The old outputs come from a run over another IMAIL.AR of as many areas (seed 1); the
# IMAIL.AR every timed run reads (seed 2) changes every board, folder and line of them. They
# are kept in old/ and put back before each timed run (restore_board).
make_board() {
  local areas=$1; shift
  rm -rf old ./*.tmp
  cp "$bin/keelswap" keelswap
  local paths=() name option rest f
  while read -r name option rest; do paths+=("--$option-path" "$name"); done < <(listed_outputs)
  "$bin/keelswap-config" keelswap --configured 1 --imail-ar IMAIL.AR "${paths[@]}" "$@"
  for f in $(outputs_that); do rm -f "$f"; done
  "$bin/make-sample-areas" --shared "${sample_format[@]}" IMAIL.AR "$areas" 1
  ./keelswap >/dev/null
  mkdir old
  for f in $(outputs_that); do [ ! -f "$f" ] || cp -p "$f" old/; done
  "$bin/make-sample-areas" --shared "${sample_format[@]}" IMAIL.AR "$areas" 2
}

# Puts the old outputs back as they were, and flushes everything to disk so that no run pays
# for the writes of another.
restore_board() {
  cp -p old/* . 2>/dev/null || true
  sync
}

# The floor's steps for this board (bench/floor.cpp): what a run reads (IMAIL.AR and each old
# output that the run loads, an old file of records again as it is replaced), the log's bytes
# and each output replaced with the byte count of a real run's. Measures one run of the board
# from the old outputs.
floor_steps() {
  restore_board
  ./keelswap >log.txt
  floor=(read=IMAIL.AR)
  local f
  for f in $(outputs_that load); do [ ! -f "old/$f" ] || floor+=("read=$f"); done
  floor+=("log=$(stat -c %s log.txt)")
  local records
  records=" $(outputs_that records= | tr '\n' ' ') "
  # In the order the run puts them in place: those written during the pass, then the saves.
  for f in $(outputs_that pass) $(outputs_that save); do
    # The run reads an old file of records once more as it replaces it: it begins with the
    # operator's other records, which the run carries over without holding them, and the
    # replacement reads the old file along while the bytes agree.
    if [[ "$records" == *" $f "* ]] && [ -f "old/$f" ] && [ -f "$f" ]; then floor+=("read=$f"); fi
    [ ! -f "$f" ] || floor+=("replace=$f:$(stat -c %s "$f")")
  done
}

# Wall time of one command in microseconds, in last_us; the command's standard output goes
# where the command sends it.
time_us() {
  local t0=$EPOCHREALTIME
  "$@"
  local t1=$EPOCHREALTIME
  last_us=$((${t1/./} - ${t0/./}))
}

# interleave NAME... : runs the shell functions NAME one after another, the board restored
# and synced before each, WARMUPS rounds untimed and then ROUNDS timed; the times of NAME go
# one a line into times.NAME. One round is one pair (or triple) whose members ran under the
# same load, so their ratio holds even when the machine's speed changes between rounds.
interleave() {
  local name round
  for name in "$@"; do : >"times.$name"; done
  for ((round = 0; round < warmups + rounds; round++)); do
    for name in "$@"; do
      restore_board
      time_us "$name"
      [ "$round" -lt "$warmups" ] || echo "$last_us" >>"times.$name"
    done
  done
}

# The median of the times of NAME in milliseconds.
median_ms() {
  sort -n "times.$1" | awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
}

# The ratios A/B of the rounds: "MEDIAN [LOW-HIGH]", the median with the range of the middle
# half of the ratios (the lower and upper quartile).
ratio_of() {
  paste "times.$1" "times.$2" | awk '{ print $1 / $2 }' | sort -g | awk '
    function at(q,   i) { i = 1 + q * (NR - 1); return r[int(i)] + (i - int(i)) * (r[int(i) + 1] - r[int(i)]) }
    { r[NR] = $1 }
    END { r[NR + 1] = r[NR]; printf "%.2f [%.2f-%.2f]", at(0.5), at(0.25), at(0.75) }'
}

# Peak resident memory in KiB of one run of a command, from the old board.
peak_kib() {
  restore_board
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
