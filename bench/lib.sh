# Shared helpers of the benchmark scripts (sourced). bench/README.md says what they measure
# and how to read the figures.
set -euo pipefail
export LC_ALL=C  # EPOCHREALTIME with a decimal point
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${KEELSWAP_BIN:-$bench_root/build/release}
rounds=${ROUNDS:-11}  # timed rounds: each gives one ratio per pair of commands
warmups=${WARMUPS:-2} # untimed rounds first
# BACKUPS=N: the boards keep N generations of their replaced files (keelswap --backups N).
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

need_strace() {
  command -v strace >/dev/null || { echo "strace is needed for the counts of system calls: tools/install-deps" >&2; exit 1; }
}

# The outputs a run writes, one a line: NAME OPTION and what the run does with it (load,
# pass, save) and the shape of its file, as keelswap-config lists them (--outputs).
listed_outputs() {
  "$bin/keelswap-config" --outputs
}

# The names of the outputs that the list says a run does WORD with (load, pass, save); every
# name with no WORD.
outputs_that() {
  local name option rest
  while read -r name option rest; do
    if [ -z "${1:-}" ] || [[ " $rest" == *" $1"* ]]; then echo "$name"; fi
  done < <(listed_outputs)
}

# keelswap-config's options that turn every output on (WORD=on) or off (WORD=off):
#   make_board AREAS $(every_output on)
every_output() {
  local name option rest
  while read -r name option rest; do printf -- '--%s %s\n' "$option" "$1"; done < <(listed_outputs)
}

# The board of a benchmark in the current directory: a configured copy ./keelswap with the
# given keelswap-config options, IMAIL.AR and the old outputs, every path a full one as the
# operator gives them.
#   make_board AREAS OPTION...
# The old outputs come from a run over another IMAIL.AR of as many areas (seed 1); the
# IMAIL.AR every timed run reads (seed 2) changes every board, folder and line of them. They
# are kept in old/ and put back before each timed run (restore_board).
make_board() {
  local areas=$1; shift
  rm -rf old ./*.tmp ./*.gen ./*.bak
  cp "$bin/keelswap" keelswap
  local paths=() name option rest f
  while read -r name option rest; do paths+=("--$option-path" "$PWD/$name"); done < <(listed_outputs)
  "$bin/keelswap-config" keelswap --configured 1 --imail-ar "$PWD/IMAIL.AR" "${paths[@]}" "$@" 2>config.txt ||
    { cat config.txt >&2; exit 1; }
  for f in $(outputs_that); do rm -f "$f"; done
  rm -f IMAIL.CF
  # A later layout's IMAIL.AR has IMAIL's IMAIL.CF beside it, which names the version and
  # structure revision in its first four bytes (1.60: revision 4, 1.70: revision 5).
  case "${IMAIL_FORMAT:-}" in
    1.60) printf '\001\074\004\000' >IMAIL.CF ;;
    1.70) printf '\001\106\005\000' >IMAIL.CF ;;
  esac
  sample_areas IMAIL.AR "$areas" 1
  ./keelswap ${BACKUPS:+--backups "$BACKUPS"} >/dev/null 2>&1
  mkdir old
  for f in $(outputs_that); do [ ! -f "$f" ] || cp -p "$f" old/; done
  # A board that keeps generations keeps its manifests and kept files as they are now too.
  if [ -n "${BACKUPS:-}" ]; then
    mkdir old/kept
    cp -p ./*.gen old/kept/
  fi
  sample_areas IMAIL.AR "$areas" 2
}

# A generated IMAIL.AR with shared boards: sample_areas FILE AREAS SEED. Above the 1,000,000
# areas that make-sample-areas writes, a second file of another seed follows the first, its
# tags' "." made "_" so that no tag of it is one of the first's (674-byte records only).
sample_areas() {
  local file=$1 areas=$2 seed=$3 most=1000000
  if [ "$areas" -le "$most" ]; then
    "$bin/make-sample-areas" --shared "${sample_format[@]}" "$file" "$areas" "$seed"
    return
  fi
  [ -z "${IMAIL_FORMAT:-}" ] || { echo "more than $most areas only in 674-byte records" >&2; exit 1; }
  "$bin/make-sample-areas" --shared "$file" "$most" "$seed"
  "$bin/make-sample-areas" --shared "$file.more" $((areas - most)) $((seed + 100))
  perl -e 'binmode STDIN; binmode STDOUT; while (read(STDIN, $r, 674) == 674) {
    substr($r, 0, 21) =~ tr/./_/; print $r }' <"$file.more" >>"$file"
  rm -f "$file.more"
}

# The system calls of one command, counted by strace -f -c over the whole process (threads and
# loader included), from the old board: "NAME COUNT" lines into FILE, the total last.
#   call_counts FILE COMMAND...   (its standard output and error go to log.txt and warnings.txt)
call_counts() {
  local file=$1; shift
  restore_board
  strace -f -c -U name,calls -o "$file.strace" "$@" >log.txt 2>warnings.txt
  awk '$1 ~ /^[a-z_0-9]+$/ && $2 ~ /^[0-9]+$/ { print $1, $2 }' "$file.strace" >"$file"
}

# Puts the old outputs back as they were (and the kept generations), in each board directory
# given, and flushes everything to disk so that no run pays for the writes of another.
# restore_board does it for the board in the current directory; a script of two boards
# makes its own restore_board of restore_boards.
#   restore_boards DIR...
restore_boards() {
  local dir
  for dir in "$@"; do
    (
      cd "$dir"
      cp -p old/*.* . 2>/dev/null || true
      if [ -d old/kept ]; then
        rm -f ./*.gen ./*.bak
        cp -p old/kept/* .
      fi
    )
  done
  sync
}
restore_board() { restore_boards .; }

# The floor's steps for this board (bench/floor.cpp): the program file, IMAIL.AR, each old
# output that the run loads, each output with the byte count of a real run's, in the run's
# order, and the bytes of the log and of the warnings. Measures one run of the board from the
# old outputs.
floor_steps() {
  restore_board
  ./keelswap >log.txt 2>warnings.txt
  floor=("program=$PWD/keelswap" "imail=$PWD/IMAIL.AR")
  local f
  for f in $(outputs_that load); do [ ! -f "old/$f" ] || floor+=("load=$PWD/$f"); done
  # In the order the run puts them in place: those written during the pass, then the saves.
  for f in $(outputs_that pass) $(outputs_that save); do
    [ ! -f "$f" ] || floor+=("output=$PWD/$f:$(stat -c %s "$f")")
  done
  floor+=("log=$(stat -c %s log.txt)" "warnings=$(stat -c %s warnings.txt)")
  [ -z "${BACKUPS:-}" ] || floor+=("keep=$BACKUPS")
}

# The run and its floor, standard output and error each to a file as under cron.
real_run() { ./keelswap >log.txt 2>warnings.txt; }
floor_run() { "$bin/keelswap-floor" "${floor[@]}" >log.txt 2>warnings.txt; }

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
  paste "times.$1" "times.$2" | awk '{ print $1 / $2 }' | median_and_quartiles
}

# The numbers on standard input, one a line, as "MEDIAN [LOW-HIGH]" (as ratio_of).
median_and_quartiles() {
  sort -g | awk '
    function at(q,   i) { i = 1 + q * (NR - 1); return r[int(i)] + (i - int(i)) * (r[int(i) + 1] - r[int(i)]) }
    { r[NR] = $1 }
    END { r[NR + 1] = r[NR]; printf "%.2f [%.2f-%.2f]", at(0.5), at(0.25), at(0.75) }'
}

# Peak resident memory in KiB of one run of a command, from the old board.
peak_kib() {
  restore_board
  /usr/bin/time -o peak.txt -f %M "$@" >/dev/null 2>&1
  tail -n 1 peak.txt
}
