#!/usr/bin/env bash
# The first open of a store of 100,000 tasks in a fresh process, against the bare SQLite read of the same
# file in a fresh process: each repetition runs each benchmark once, in a process of its own that has
# written nothing before, and the medians and their ratio are printed.
# Usage: bench/first_open.sh [repetitions, default 3]   (after scripts/build.sh bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build-bench/bench/ordello_bench"
repetitions=${1:-3}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ORDELLO_BENCH_STORE_DIR=$(mktemp -d)
export ORDELLO_BENCH_STORE_DIR
trap 'rm -rf "$ORDELLO_BENCH_STORE_DIR"' EXIT

# One iteration: a benchmark's first round stops there when it outlasts the minimum time.
once() {
  "$bench" --benchmark_filter="^$1/100000\$" --benchmark_min_time=0.000001 --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="$1/100000" 'index($1, name) { print $3 }'
}

# The store is written by a process of its own first.
once BM_BareSqliteReadAll >/dev/null
for ((i = 0; i < repetitions; ++i)); do
  echo "open $(once BM_OpenStore) bare $(once BM_BareSqliteReadAll)"
done | python3 -c '
import statistics, sys
rows = [line.split() for line in sys.stdin]
opens = [float(r[1]) for r in rows]
bares = [float(r[3]) for r in rows]
print("first open (ms):", " ".join(f"{v:.1f}" for v in opens))
print("bare read  (ms):", " ".join(f"{v:.1f}" for v in bares))
o, b = statistics.median(opens), statistics.median(bares)
print(f"medians: first open {o:.1f} ms, bare read {b:.1f} ms, ratio {o / b:.2f}")
'
