# Shared helpers of the benchmark scripts (sourced).
set -euo pipefail
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${KEELSWAP_BIN:-$bench_root/build/release}

# Brings the release build up to date (unless KEELSWAP_BIN names another build).
need_release_build() {
  if [ -z "${KEELSWAP_BIN:-}" ]; then
    (cd "$bench_root" && cmake --preset release >/dev/null &&
      cmake --build --preset release --target keelswap keelswap-config make-sample-areas >/dev/null)
  fi
  command -v /usr/bin/time >/dev/null 2>&1 && [ -x /usr/bin/time ] || {
    echo "installing GNU time"; apt-get install -y -qq time >/dev/null; }
}

# Best wall time in milliseconds of N runs of a command (run in the current directory).
best_ms() {
  local runs=$1; shift
  local best=""
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# Peak resident memory in KiB of one run of a command.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }

# The floor of a run: only the bytes it must move, through user space as the run moves them
# (cat and cp copy inside the kernel). Reads the input and each old output once; writes each
# new output once and flushes it to disk as the run's replacement does; writes the log once.
#   floor_move INPUT LOG OUTPUT...
floor_move() {
  local input=$1 log=$2; shift 2
  dd if="$input" of=/dev/null bs=64K status=none
  for f in "$@"; do dd if="$f" of="floor-$f" bs=64K conv=fsync status=none; done
  dd if="$log" of="floor-$log" bs=64K status=none
}
