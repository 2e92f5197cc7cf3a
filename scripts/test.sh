#!/usr/bin/env bash
# Builds Ordello's tests, scenarios and fuzz targets once, with clang under the address and
# undefined-behaviour sanitizers (build/, the "sanitized" preset), checks the formatting, runs every test
# (the layer check among them), runs each test executable once whole, then runs each fuzz target a fixed,
# repeatable number of times (scripts/fuzz.sh). A sanitizer's report fails the test it came from. Each
# phase says how long it took. The exit code is non-zero when the formatting, the tests (either way) or
# the fuzzing fail.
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
tests=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || tests=$?
phase "tests and layer check"
# ctest gives every test a process of its own, which hides tests that lean on what another left behind:
# each test executable also runs once whole, side by side, its output kept when it fails. Tests whose
# forked child goes on working skip there (ORDELLO_WHOLE_RUN): a fork while other tests' threads run
# can leave the child waiting for a lock forever.
whole=0
find "$root/build/tests" -maxdepth 1 -type f -executable -name 'test_*' -print0 |
    ORDELLO_WHOLE_RUN=1 xargs -0 -r -n 1 -P "$(nproc)" sh -c \
        'log="$1.whole.log"; if "$1" --gtest_brief=1 >"$log" 2>&1; then rm -f "$log"; else echo "$1 failed when run whole (exit $?): $log"; exit 1; fi' \
        whole || whole=$?
phase "whole test executables"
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
    for log in "$root"/build/tests/*.whole.log; do
        [ -e "$log" ] || continue
        echo "test.sh: $(basename "$log" .whole.log) failed when run whole; the end of its output:"
        grep -E '^\[  FAILED  \]|Failure|error:|Sanitizer' "$log" | head -20 | sed 's/^/  /'
        tail -n 15 "$log" | sed 's/^/  /'
    done
fi
verdict=0
for failed in format tests whole fuzz; do
    if [ "${!failed}" -ne 0 ]; then
        echo "test.sh: $failed failed (exit ${!failed})"
        verdict=1
    fi
done
[ "$verdict" -eq 0 ] && echo "test.sh: everything passed"
exit "$verdict"
