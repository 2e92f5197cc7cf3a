#!/usr/bin/env bash
# Builds the benchmarks optimized (build-bench/) and runs them; arguments go to Google Benchmark, e.g.
# scripts/bench.sh --benchmark_filter=BM_PasteTasks --benchmark_repetitions=3
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$root/build-bench/bench/ordello_bench" "$@"
