#!/bin/sh
# Runs the libFuzzer targets for a given time each, under ASan + UBSan.
#
#   scripts/fuzz.sh TARGET|all [SECONDS]
#
# TARGET is a fuzz/fuzz_*.cpp name without "fuzz_" (scanners, reader, chain,
# bmp_read, ...) or all (default); SECONDS defaults to 60. Builds the `fuzz`
# preset (clang) unless ZORVEL_FUZZ_BUILD names a build folder configured
# with -DZORVEL_BUILD_FUZZ=ON. FUZZ_JOBS targets run at once (default 1).
# Each target starts from its seed corpus, fuzz/corpus/TARGET, and keeps what
# it finds in BUILD/fuzz-work/TARGET (the seeds are not changed); crashes go
# to fuzz/artifacts/. Prints each target's execution count; exits non-zero
# when any target found something.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
WHICH=${1:-all}
SECONDS_EACH=${2:-60}
JOBS=${FUZZ_JOBS:-1}

if [ "$WHICH" = all ]; then
    TARGETS=$(for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done)
else
    [ -f "fuzz/fuzz_$WHICH.cpp" ] || { echo "fuzz.sh: no target $WHICH (fuzz/fuzz_$WHICH.cpp)" >&2; exit 2; }
    TARGETS=$WHICH
fi

if [ -n "${ZORVEL_FUZZ_BUILD:-}" ]; then
    BUILD=$ZORVEL_FUZZ_BUILD
else
    BUILD=build/fuzz
    cmake --preset fuzz >/dev/null
fi
for t in $TARGETS; do
    cmake --build "$BUILD" --target "fuzz_$t" -j2
done

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/reliability/lsan.supp"
export QT_QPA_PLATFORM=offscreen
mkdir -p fuzz/artifacts "$BUILD/fuzz-work"

run_one() {
    t=$1
    work="$BUILD/fuzz-work/$t"
    log="$BUILD/fuzz-work/$t.log"
    mkdir -p "$work"
    status=0
    "$BUILD/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" \
        -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="fuzz/artifacts/${t}-" -print_final_stats=1 >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$t: clean, ${runs:-?} executions in ${secs:-?} s (log $log)"
    else
        echo "fuzz_$t: FOUND A FAULT after ${runs:-?} executions (exit $status); see $log and fuzz/artifacts/"
    fi
    return "$status"
}

failed=0
running=0
pids=""
for t in $TARGETS; do
    run_one "$t" &
    pids="$pids $!"
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        for p in $pids; do wait "$p" || failed=1; done
        pids=""
        running=0
    fi
done
for p in $pids; do wait "$p" || failed=1; done
exit "$failed"
