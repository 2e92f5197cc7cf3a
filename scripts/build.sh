#!/usr/bin/env bash
# Installs what is missing, configures one of the presets of CMakePresets.json and builds it.
# Usage: scripts/build.sh [preset, default "release"]: "release" is the optimized program in build-release/
# (scripts/run.sh), "sanitized" the tests, scenarios and fuzz targets under the address and
# undefined-behaviour sanitizers in build/ (scripts/test.sh), "bench" the optimized benchmarks in
# build-bench/ (scripts/bench.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-release}
"$root/scripts/deps.sh"
cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
