#!/usr/bin/env bash
# Builds Ordello's tests, scenarios and fuzz targets once, with clang under the address and
# undefined-behaviour sanitizers (build/, the "sanitized" preset), checks the formatting, runs every test
# once: each test executable whole, in shards side by side, then under ctest, each in a process of its
# own, the tests that must have one (the layer and program checks, the install script, the scenarios
# under X11 and Wayland, and the tests that skip among others). Then it runs each fuzz target a fixed,
# repeatable number of times (scripts/fuzz.sh). A sanitizer's report fails the test it came from. Each
# phase says how long it took; the whole run stays within 45 minutes on two cores. The exit code is
# non-zero when the formatting, the tests or the fuzzing fail. `ctest` alone runs every test in a process
# of its own, as does `ctest -L exit-paths` for one tier.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
phase() {
    echo "test.sh: $1 took $((SECONDS - started)) s"
    started=$SECONDS
}
# Every report ends the process with a failure; what is not Ordello's (leaks of Qt and the system
# libraries, undefined behaviour inside Qt's headers) is named, each with its reason, in the suppression
# files.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
echo "test.sh: sanitizers: address, leak and undefined behaviour (clang-14, the \"sanitized\" preset)"
"$root/scripts/build.sh" sanitized
phase build
format=0
"$root/scripts/format.sh" --check || format=$?
phase "format check"
# Every test executable runs whole, which also finds a test that leans on what another left behind;
# starting a sanitized process for each test would cost more than the tests on a small machine. Each is
# cut into shards, the largest first, so that the cores stay busy to the end; a shard's output is kept
# when it fails. Tests whose forked child goes on working skip there (ORDELLO_WHOLE_RUN): a fork while
# other tests' threads run can leave the child waiting for a lock forever.
# The time-outs here and in ctest only end a hang: an hour, which two cores that other work also holds
# do not reach.
whole=0
shards=4
logs="$root/build/tests/whole-logs"
rm -rf "$logs" "$root"/build/tests/*.whole.log
mkdir -p "$logs"
# The X11 and Wayland scenarios need their servers: ctest starts them (label "commands").
find "$root/build/tests" -maxdepth 1 -type f -executable -name 'test_*' ! -name 'test_scenarios_x11' \
    ! -name 'test_scenarios_wayland' -printf '%s %p\n' | sort -rn |
    while read -r _ executable; do
        for ((shard = 0; shard < shards; shard++)); do printf '%s %s\n' "$executable" "$shard"; done
    done |
    ORDELLO_WHOLE_RUN=1 GTEST_TOTAL_SHARDS=$shards xargs -r -n 2 -P "$(nproc)" sh -c '
        log="$1/$(basename "$2").$3.log"
        if GTEST_SHARD_INDEX=$3 timeout --kill-after=30 3600 "$2" >"$log" 2>&1; then
            grep -q "^\[  SKIPPED \]" "$log" || rm -f "$log"
        else
            echo "$(basename "$2") (shard $3) failed when run whole (exit $?): $log"; exit 1
        fi' whole "$logs" || whole=$?
phase "tests, each executable whole"
# The rest, each in a process of its own: ctest's own commands and the tests that skipped above.
tests=0
alone=$(cd "$root/build" && ctest -N -L commands | sed -n 's/^ *Test *#[0-9]*: //p')
alone+=$'\n'$(cat "$logs"/*.log 2>/dev/null | sed -n 's/^\[  SKIPPED \] \([^ ]*\.[^ ]*\).*/\1/p')
pattern=$(printf '%s\n' "$alone" | sed '/^$/d' | sort -u | sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd'|')
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)" --timeout 3600 -R "^($pattern)\$") || tests=$?
phase "tests, each in a process of its own"
fuzz=0
"$root/scripts/fuzz.sh" || fuzz=$?
phase fuzzing
# CI keeps only the end of this output, so the verdict and what failed come last.
if [ "$tests" -ne 0 ] && [ -s "$root/build/Testing/Temporary/LastTestsFailed.log" ]; then
    echo "test.sh: failed tests:"
    sed 's/^/  /' "$root/build/Testing/Temporary/LastTestsFailed.log"
    echo "test.sh: what they reported:"
    grep -h -A 6 -E ': Failure$|Test timeout|Exception:|Segmentation|Subprocess aborted|ERROR: (Address|Leak)Sanitizer|runtime error:' \
        "$root"/build/Testing/Temporary/LastTest*.log | head -60 | sed 's/^/  /'
fi
if [ "$whole" -ne 0 ]; then
    for log in "$logs"/*.log; do
        [ -e "$log" ] && grep -qE '^\[  FAILED  \]|Sanitizer|runtime error:' "$log" || continue
        echo "test.sh: $(basename "$log" .log) failed when run whole; the end of its output:"
        grep -E '^\[  FAILED  \]|Failure|error:|Sanitizer' "$log" | head -20 | sed 's/^/  /'
        tail -n 15 "$log" | sed 's/^/  /'
    done
fi
verdict=0
for failed in format whole tests fuzz; do
    if [ "${!failed}" -ne 0 ]; then
        echo "test.sh: $failed failed (exit ${!failed})"
        verdict=1
    fi
done
[ "$verdict" -eq 0 ] && echo "test.sh: everything passed"
exit "$verdict"
