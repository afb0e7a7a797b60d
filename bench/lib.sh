# Shared helpers of the benchmark scripts. Source it; it sets ROOT, CACHE and BIN.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE=${MORVANE_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/morvane-bench}
BIN=$ROOT/build/release/src
RUNS=${BENCH_RUNS:-5}
mkdir -p "$CACHE"

# ensure_packages PKG...: installs missing Debian packages (benchmarks only; never ./test).
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true) == "install ok installed" ]] ||
      missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "bench: installing ${missing[*]}" >&2
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2 || {
    "${sudo[@]}" apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
      "${missing[@]}" >&2
  }
}

# median_seconds CMD...: runs CMD $RUNS times (output discarded) and prints the median wall
# time in seconds.
median_seconds() {
  local times=() i start end
  for ((i = 0; i < RUNS; i++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# row METRIC OURS PEER UNIT OURS_WORK PEER_WORK WORK_UNIT: one result row for bench/run's table
# (tab-separated), with the amount of work each side did (entries, rows, files) so that a ratio
# is only ever printed for equal work. A row that is no comparison (a target figure) passes "-"
# for both amounts.
row() {
  [[ $# -eq 7 ]] || { echo "bench: row needs 7 fields, got $#: $*" >&2; return 1; }
  printf 'ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@"
}
